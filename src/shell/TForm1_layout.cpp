// The main window's frame: menus, toolbar, preview, job list and settings area, laid out at
// their fixed places in an 839 x 522 client area, each in its initial state; the controls that
// several parts lock take theirs from the window's locks (TForm1_controls.cpp).
#include <QAction>
#include <QActionGroup>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PositionSlider.h"
#include "platform/PreviewPanel.h"
#include "platform/TextListBox.h"
#include "shell/AppTitle.h"
#include "shell/TForm1.h"

namespace shell {
namespace {

// Sets the object name and returns the same pointer with its type kept, so a widget can be created
// and named in one expression. Tests find the widgets by these names.
template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// For example, "tb_add" becomes ":/resources/icons/tb_add.svg".
QIcon Icon(const char* name) {
  return QIcon(QStringLiteral(":/resources/icons/%1.svg").arg(QString::fromLatin1(name)));
}

// Appends the entry at the end of the menu, so the order of calls is the order shown. Pass enabled
// = false for entries that must start greyed.
QAction* Entry(QMenu* menu, const QString& text, const char* name, bool enabled = true) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  a->setEnabled(enabled);
  return a;
}

// Places a button at y 4 inside the 79-pixel toolbar, 70 pixels tall with a 40-pixel icon above
// its caption. The width defaults to 76; only the add button passes 96.
QToolButton* ToolbarButton(QWidget* bar, const QString& text, const char* icon, const char* name, int x,
                           bool enabled = true, int width = 76) {
  auto* b = Named(new QToolButton(bar), name);
  b->setText(text);
  b->setIcon(Icon(icon));
  b->setIconSize(QSize(40, 40));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setGeometry(x, 4, width, 70);
  b->setEnabled(enabled);
  return b;
}

// Icon-only 30 x 26 button whose label appears only as a hint.
QToolButton* PreviewButton(QWidget* parent, const QString& hint, const char* icon, const char* name, int x, int y) {
  auto* b = Named(new QToolButton(parent), name);
  b->setToolTip(hint);
  b->setIcon(Icon(icon));
  b->setIconSize(QSize(18, 18));
  b->setAutoRaise(true);
  b->setGeometry(x, y, 30, 26);
  return b;
}

QPushButton* PanelButton(QWidget* parent, const QString& text, const char* name, int x, int y) {
  auto* b = Named(new QPushButton(text, parent), name);
  b->setGeometry(x, y, 72, 26);
  return b;
}

}  // namespace

void TForm1::buildMenus() {
  // Given a fixed geometry below rather than placed by a layout. The window positions everything
  // by hand.
  bsSkinMainMenuBar1 = Named(new QMenuBar(this), "bsSkinMainMenuBar1");

  QMenu* file = Named(bsSkinMainMenuBar1->addMenu(QStringLiteral("文件")), "N1");
  N2 = Entry(file, QStringLiteral("添加一个文件"), "N2");
  N3 = Entry(file, QStringLiteral("添加多个文件"), "N3");
  N21 = Entry(file, QStringLiteral("添加整个目录"), "N21");
  file->addSeparator();
  N4 = Entry(file, QStringLiteral("退出"), "N4");

  QMenu* edit = Named(bsSkinMainMenuBar1->addMenu(QStringLiteral("编辑")), "N8");
  N6 = Entry(edit, QStringLiteral("上移文件"), "N6");
  N7 = Entry(edit, QStringLiteral("下移文件"), "N7");
  edit->addSeparator();
  N9 = Entry(edit, QStringLiteral("删除选择"), "N9");
  N10 = Entry(edit, QStringLiteral("清空文件"), "N10");
  edit->addSeparator();
  N26 = Entry(edit, QStringLiteral("重新命名"), "N26");

  QMenu* action = Named(bsSkinMainMenuBar1->addMenu(QStringLiteral("动作")), "N11");
  N12 = Entry(action, QStringLiteral("开始转换"), "N12");
  // Stop, pause and resume start disabled, like their toolbar buttons.
  N13 = Entry(action, QStringLiteral("停止转换"), "N13", false);
  action->addSeparator();
  N16 = Entry(action, QStringLiteral("暂停转换"), "N16", false);
  N17 = Entry(action, QStringLiteral("继续继续"), "N17", false);

  QMenu* functions = Named(bsSkinMainMenuBar1->addMenu(QStringLiteral("功能")), "N22");
  N24 = Entry(functions, QStringLiteral("转换设置"), "N24");
  N23 = Entry(functions, QStringLiteral("软件皮肤"), "N23");

  QMenu* help = Named(bsSkinMainMenuBar1->addMenu(QStringLiteral("帮助")), "N14");
  N15 = Entry(help, QStringLiteral("帮助系统"), "N15");
  N15->setShortcut(Qt::Key_F1);
  N15->setShortcutContext(Qt::WindowShortcut);
  addAction(N15);  // F1 works while the menu is closed
  help->addSeparator();
  N19 = Entry(help, QStringLiteral("官方网站"), "N19");
  N5 = Entry(help, QStringLiteral("关于软件"), "N5");

  bsSkinPopupMenu1 = Named(new QMenu(this), "bsSkinPopupMenu1");
  N1111 = Entry(bsSkinPopupMenu1, QStringLiteral("添加一个文件"), "N1111");
  N2222 = Entry(bsSkinPopupMenu1, QStringLiteral("添加多个文件"), "N2222");
  N3331 = Entry(bsSkinPopupMenu1, QStringLiteral("添加整个目录"), "N3331");

  bsSkinPopupMenu2 = Named(new QMenu(this), "bsSkinPopupMenu2");
  MenuItem1 = Entry(bsSkinPopupMenu2, QStringLiteral("打开快照目录"), "MenuItem1");
  MenuItem2 = Entry(bsSkinPopupMenu2, QStringLiteral("设置快照目录"), "MenuItem2");
  bsSkinPopupMenu2->addSeparator();
  QMenu* types = Named(bsSkinPopupMenu2->addMenu(QStringLiteral("快照保存类型")), "N30");
  // The group makes the four types exclusive. BMP stays checked until bsSkinButton23Click sets the
  // marks from the stored type.
  auto* typeGroup = new QActionGroup(this);
  BMP1 = Entry(types, QStringLiteral("BMP文件"), "BMP1");
  JPG1 = Entry(types, QStringLiteral("JPG文件"), "JPG1");
  GIF1 = Entry(types, QStringLiteral("GIF文件"), "GIF1");
  PNG1 = Entry(types, QStringLiteral("PNG文件"), "PNG1");
  for (QAction* a : {BMP1, JPG1, GIF1, PNG1}) {
    a->setCheckable(true);
    typeGroup->addAction(a);
  }
  BMP1->setChecked(true);

  // CJK captions need a little more than the classic 22 pixels; the toolbar below leaves room.
  bsSkinMainMenuBar1->setGeometry(0, 0, 839, std::max(22, bsSkinMainMenuBar1->sizeHint().height()));

  // Only entries whose handlers live in the shell are connected here. The add and edit entries are
  // connected in createJobList.
  connect(N4, &QAction::triggered, this, [this] { N4Click(); });
  connect(N5, &QAction::triggered, this, [this] { N5Click(); });
  connect(N15, &QAction::triggered, this, [this] { N15Click(); });
  connect(N19, &QAction::triggered, this, [this] { N19Click(); });
  connect(N24, &QAction::triggered, this, [this] { N24Click(); });
  connect(N23, &QAction::triggered, this, [this] { N23Click(); });
}

void TForm1::buildToolbar() {
  bsSkinToolBar2 = Named(new QWidget(this), "bsSkinToolBar2");
  // Starts at y 22, just under a menu bar of its nominal height, and spans down to y 101. The
  // preview box starts at 105.
  bsSkinToolBar2->setGeometry(0, 22, 839, 79);
  bsSkinMenuSpeedButton1 =
      ToolbarButton(bsSkinToolBar2, QStringLiteral("添加"), "tb_add", "bsSkinMenuSpeedButton1", 9, true, 96);
  // InstantPopup opens the add menu on any click. The button itself triggers no command.
  bsSkinMenuSpeedButton1->setMenu(bsSkinPopupMenu1);
  bsSkinMenuSpeedButton1->setPopupMode(QToolButton::InstantPopup);
  bsSkinButton2 = ToolbarButton(bsSkinToolBar2, QStringLiteral("开始"), "tb_start", "bsSkinButton2", 117);
  // Stop, pause and resume start disabled; with no run there is nothing to stop, pause or resume.
  bsSkinButton10 = ToolbarButton(bsSkinToolBar2, QStringLiteral("停止"), "tb_stop", "bsSkinButton10", 197, false);
  bsSkinButton11 = ToolbarButton(bsSkinToolBar2, QStringLiteral("暂停"), "tb_pause", "bsSkinButton11", 281, false);
  // Placed at x 281 like pause. The two swap visibility rather than positions.
  bsSkinButton12 = ToolbarButton(bsSkinToolBar2, QStringLiteral("继续"), "tb_resume", "bsSkinButton12", 281, false);
  bsSkinButton12->hide();  // shares its place with "暂停"
  bsSkinButton19 = ToolbarButton(bsSkinToolBar2, QStringLiteral("选项"), "tb_options", "bsSkinButton19", 377);
  connect(bsSkinButton19, &QToolButton::clicked, this, [this] { bsSkinButton19Click(); });
}

void TForm1::buildPreview() {
  bsSkinPanel3 = Named(new QGroupBox(QStringLiteral("视频预览"), this), "bsSkinPanel3");
  bsSkinPanel3->setGeometry(6, 105, 259, 238);
  Panel6 = Named(new platform::PreviewPanel(bsSkinPanel3), "Panel6");
  // Written as the window position (15, 132) minus the group box's origin (6, 105), which gives
  // (9, 27) inside the box.
  Panel6->setGeometry(15 - 6, 132 - 105, 240, 145);
  bsSkinSlider1 = Named(new platform::PositionSlider(bsSkinPanel3), "bsSkinSlider1");
  bsSkinSlider1->setGeometry(9, 178, 241, 20);
  bsSkinSlider1->setSingleStep(10);  // 5 once a file has opened
  // The first four buttons are 34 pixels apart (9, 43, 77, 111). Snapshot and settings sit at 186
  // and 220, leaving a gap after the sound button.
  const int y = 202;
  bsSkinButton13 = PreviewButton(bsSkinPanel3, QStringLiteral("播放"), "pv_play", "bsSkinButton13", 9, y);
  bsSkinButton14 = PreviewButton(bsSkinPanel3, QStringLiteral("暂停"), "pv_pause", "bsSkinButton14", 43, y);
  bsSkinButton15 = PreviewButton(bsSkinPanel3, QStringLiteral("停止"), "pv_stop", "bsSkinButton15", 77, y);
  bsSkinButton16 = PreviewButton(bsSkinPanel3, QStringLiteral("静音"), "pv_sound", "bsSkinButton16", 111, y);
  // Both sound buttons share x 111 and the same hint, and only one is visible at a time.
  bsSkinButton20 = PreviewButton(bsSkinPanel3, QStringLiteral("静音"), "pv_mute", "bsSkinButton20", 111, y);
  bsSkinButton20->hide();  // shown in place of bsSkinButton16 while muted
  bsSkinButton22 = PreviewButton(bsSkinPanel3, QStringLiteral("快照"), "pv_snapshot", "bsSkinButton22", 186, y);
  bsSkinButton23 = PreviewButton(bsSkinPanel3, QStringLiteral("设置"), "pv_settings", "bsSkinButton23", 220, y);
}

void TForm1::buildJobList() {
  bsSkinPanel1 = Named(new QWidget(this), "bsSkinPanel1");
  bsSkinPanel1->setGeometry(274, 107, 552, 236);
  lvFiles = Named(new platform::JobListView(bsSkinPanel1), "lvFiles");
  lvFiles->setGeometry(7, 10, 515, 155);
  QStringList captions;
  QList<int> widths;
  // Caption and width come from joblist's column table, by column index, so the list always has
  // kJobColumnCount columns.
  for (int c = 0; c < joblist::kJobColumnCount; ++c) {
    captions << joblist::JobColumnCaption(c);
    widths << joblist::JobColumnWidth(c);
  }
  lvFiles->setColumns(captions, widths);
  const int y = 200;
  bsSkinButton7 = PanelButton(bsSkinPanel1, QStringLiteral("删除"), "bsSkinButton7", 100, y);
  bsSkinButton8 = PanelButton(bsSkinPanel1, QStringLiteral("清空"), "bsSkinButton8", 180, y);
  bsSkinButton4 = PanelButton(bsSkinPanel1, QStringLiteral("下移"), "bsSkinButton4", 260, y);
  bsSkinButton3 = PanelButton(bsSkinPanel1, QStringLiteral("上移"), "bsSkinButton3", 340, y);
  bsSkinButton21 = PanelButton(bsSkinPanel1, QStringLiteral("重命名"), "bsSkinButton21", 420, y);
  // A child of the list's viewport, so its geometry is in the rows' own coordinates and it is
  // clipped to the visible rows.
  edt = Named(new QLineEdit(lvFiles->viewport()), "edt");
  // It sits in an 18-pixel row: a skin's padding above and below the text would push the
  // underscore and the descenders out of the box. Its own rule outweighs every skin's; the
  // skin's colours and frame still apply.
  edt->setStyleSheet(QStringLiteral("QLineEdit { padding-top: 0px; padding-bottom: 0px; }"));
  edt->hide();

  bsSkinPanel5 = Named(new QWidget(this), "bsSkinPanel5");
  // Covers the job list panel (274, 107, 552 x 236) completely. It is created after that panel, so
  // it is stacked above it. autoFillBackground keeps the list from showing through.
  bsSkinPanel5->setGeometry(274, 105, 552, 238);
  bsSkinPanel5->setAutoFillBackground(true);
  // The picture itself comes with the skin ("#Image1 { image: ... }"): light or dark to suit it.
  Image1 = Named(new QLabel(bsSkinPanel5), "Image1");
  Image1->setGeometry(0, 0, 552, 238);
}

void TForm1::buildSettingsArea() {
  bsSkinPageControl1 = Named(new QTabWidget(this), "bsSkinPageControl1");
  // Runs from y 351 to 511, inside the 522-pixel client height.
  bsSkinPageControl1->setGeometry(8, 351, 819, 160);
  bsSkinTabSheet1 = Named(new QWidget, "bsSkinTabSheet1");
  bsSkinTabSheet2 = Named(new QWidget, "bsSkinTabSheet2");
  bsSkinPageControl1->addTab(bsSkinTabSheet1, QStringLiteral("常规设置"));
  bsSkinPageControl1->addTab(bsSkinTabSheet2, QStringLiteral("音视频高级设置"));

  auto* formatLabel = Named(new QLabel(QStringLiteral("输出格式："), bsSkinTabSheet1), "bsSkinStdLabel2");
  formatLabel->setGeometry(12, 22, 80, 24);
  bsSkinOfficeComboBox2 = Named(new platform::PictureListBox(bsSkinTabSheet1), "bsSkinOfficeComboBox2");
  bsSkinOfficeComboBox2->setGeometry(96, 8, 140, 51);
  bsSkinOfficeComboBox2->setBoxShowsTitle(false);
  bsSkinOfficeComboBox2->setDropDownLook(50, false, false, 140);
  QFont categoryFont;
  // Qt tries these families in order, so a system without the first falls back to the next one it
  // has.
  categoryFont.setFamilies({"宋体", "SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC"});
  categoryFont.setPixelSize(12);
  bsSkinOfficeComboBox2->setFont(categoryFont);
  bsSkinOfficeComboBox1 = Named(new platform::PictureListBox(bsSkinTabSheet1), "bsSkinOfficeComboBox1");
  bsSkinOfficeComboBox1->setGeometry(244, 8, 456, 51);
  bsSkinOfficeComboBox1->setDropDownLook(60, true, true);

  auto* folderLabel = Named(new QLabel(QStringLiteral("输出文件夹："), bsSkinTabSheet1), "bsSkinTextLabel1");
  folderLabel->setGeometry(12, 78, 84, 24);
  Video_OutPut_Folder_Edit = Named(new QLineEdit(bsSkinTabSheet1), "Video_OutPut_Folder_Edit");
  Video_OutPut_Folder_Edit->setGeometry(96, 76, 520, 26);
  // Read-only and never focused. eventFilter swallows a mouse press on it and moves the focus to
  // the job list, so the folder changes only through the browse button.
  Video_OutPut_Folder_Edit->setReadOnly(true);
  Video_OutPut_Folder_Edit->setFocusPolicy(Qt::NoFocus);
  Video_OutPut_Folder_Edit->installEventFilter(this);
  bsSkinButton5 = Named(new QPushButton(QStringLiteral("浏览..."), bsSkinTabSheet1), "bsSkinButton5");
  bsSkinButton5->setGeometry(626, 75, 80, 28);
  bsSkinButton6 = Named(new QPushButton(QStringLiteral("打开"), bsSkinTabSheet1), "bsSkinButton6");
  bsSkinButton6->setGeometry(714, 75, 80, 28);
  connect(bsSkinButton5, &QPushButton::clicked, this, [this] { bsSkinButton5Click(); });
  connect(bsSkinButton6, &QPushButton::clicked, this, [this] { bsSkinButton6Click(); });

  // Where each of the six advanced lists goes: a two-column, three-row grid on the second page,
  // with the list's label to its left.
  struct ListPlace {
    platform::TextListBox** list;
    const char* name;
    const char* label;
    int column, row;
  };
  const ListPlace places[] = {
      {&bsSkinComboBox1, "bsSkinComboBox1", "视频分辨率：", 0, 0},
      {&bsSkinComboBox2, "bsSkinComboBox2", "视频比特率：", 0, 1},
      {&bsSkinComboBox9, "bsSkinComboBox9", "视频帧率：", 0, 2},
      {&bsSkinComboBox3, "bsSkinComboBox3", "音频比特率：", 1, 0},
      {&bsSkinComboBox10, "bsSkinComboBox10", "音频采样率：", 1, 1},
      {&bsSkinComboBox4, "bsSkinComboBox4", "视频缩放：", 1, 2},
  };
  for (const ListPlace& p : places) {
    // For example, column 1, row 2 (the aspect list) gives x = 420 and y = 84. Its label spans 420
    // to 510, and the list starts at 516 and is 220 wide.
    const int x = 20 + p.column * 400, y = 12 + p.row * 36;
    // The labels are plain char literals and are read as UTF-8 to become QStrings.
    auto* label = new QLabel(QString::fromUtf8(p.label), bsSkinTabSheet2);
    label->setGeometry(x, y, 90, 26);
    *p.list = Named(new platform::TextListBox(bsSkinTabSheet2), p.name);
    (*p.list)->setGeometry(x + 96, y, 220, 26);
  }
}

}  // namespace shell
