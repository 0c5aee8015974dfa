/*
 * Builds the options dialog's controls, fills them from section [Options] of the settings file,
 * and writes them back on OK. The getters turn the checked boxes into the options for the run.
 * Three radio groups are stored as the position of their checked box, and each group's order is
 * listed once, so reading and writing agree. The constructor runs buildControls before FormCreate
 * because the read fills controls that must already exist. Every change of the live-preview box,
 * whether made by the user or by code, reaches the callback given at construction through
 * bsSkinCheckRadioBox8Click.
 */
#include "shell/TForm5.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>
#include <vector>

#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "shell/SettingsWriteReport.h"

namespace shell {

using conversion::AfterDoneAction;
using conversion::ThreadPriority;

namespace {

// Every key this dialog reads or writes lives in this section.
const QString kSection = QStringLiteral("Options");
// Passed as the default to every read, so an absent key comes back as this text and counts as
// missing.
const QString kMissing = QStringLiteral("Error");

// Sets the object name and returns the widget, so creating, naming and assigning fit in one
// expression.
template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A value is missing when it reads as empty or as the read default "Error".
bool IsMissing(const QString& v) { return v.isEmpty() || v == kMissing; }

// A radio group kept in option.ini as the position of its checked box: "0" for the first.
using RadioGroup = std::vector<QRadioButton*>;

// The order is the stored position: box1 is "0", box2 is "1", box4 is "2" and box5 is "3".
RadioGroup AfterDoneGroup(const TForm5& f) {
  return {f.bsSkinCheckRadioBox1, f.bsSkinCheckRadioBox2, f.bsSkinCheckRadioBox4, f.bsSkinCheckRadioBox5};
}

// Box9 (idle) is "0" up to box12 (normal) as "3", which is the value written for a new file.
RadioGroup PriorityGroup(const TForm5& f) {
  return {f.bsSkinCheckRadioBox9, f.bsSkinCheckRadioBox10, f.bsSkinCheckRadioBox11, f.bsSkinCheckRadioBox12};
}

// Box3 (overwrite) is "0" and box6 (rename) is "1".
RadioGroup OverwriteGroup(const TForm5& f) { return {f.bsSkinCheckRadioBox3, f.bsSkinCheckRadioBox6}; }

// Checks the box whose position `stored` is; false, checking nothing, when it is no box's.
bool CheckStoredBox(const RadioGroup& group, const QString& stored) {
  // Compares text, not numbers: "3" checks the fourth box, while "03", " 3" or "4" in a four-box
  // group match nothing.
  int position = 0;
  for (QRadioButton* box : group) {
    if (stored == QString::number(position++)) {
      box->setChecked(true);
      return true;
    }
  }
  return false;
}

// The checked box's position as stored; the last box's when none before it is checked.
QString CheckedBoxPosition(const RadioGroup& group) {
  int position = 0;
  for (QRadioButton* box : group) {
    if (box->isChecked()) break;
    ++position;
  }
  // With no box checked, position reaches the group size and is cut to the last box, so four
  // unchecked priority boxes give "3".
  return QString::number(std::min(position, int(group.size()) - 1));
}

}  // namespace

TForm5::TForm5(std::function<void(bool)> onLivePreview, QWidget* parent)
    : QDialog(parent), onLivePreview_(std::move(onLivePreview)) {
  setObjectName("Form5");
  setWindowTitle(QStringLiteral("选项"));
  // The title bar gets no close button, so the dialog is left through OK or Cancel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(542, 550);
  buildControls();
  FormCreate();
}

void TForm5::buildControls() {
  bsSkinPageControl1 = Named(new QTabWidget(this), "bsSkinPageControl1");
  bsSkinPageControl1->setGeometry(8, 8, 526, 490);
  bsSkinTabSheet1 = Named(new QWidget, "bsSkinTabSheet1");
  bsSkinTabSheet2 = Named(new QWidget, "bsSkinTabSheet2");
  bsSkinPageControl1->addTab(bsSkinTabSheet1, QStringLiteral("CPU设置"));
  bsSkinPageControl1->addTab(bsSkinTabSheet2, QStringLiteral("常规设置"));

  // Page "CPU设置".
  bsSkinPanel4 = Named(new QGroupBox(QStringLiteral("转换时CPU利用方式"), bsSkinTabSheet1), "bsSkinPanel4");
  bsSkinPanel4->setGeometry(12, 12, 496, 150);
  bsSkinCheckRadioBox9 =
      Named(new QRadioButton(QStringLiteral("系统空闲时进行"), bsSkinPanel4), "bsSkinCheckRadioBox9");
  bsSkinCheckRadioBox10 =
      Named(new QRadioButton(QStringLiteral("最低优先级进行"), bsSkinPanel4), "bsSkinCheckRadioBox10");
  bsSkinCheckRadioBox11 =
      Named(new QRadioButton(QStringLiteral("较低优先级进行"), bsSkinPanel4), "bsSkinCheckRadioBox11");
  bsSkinCheckRadioBox12 =
      Named(new QRadioButton(QStringLiteral("正常优先级进行"), bsSkinPanel4), "bsSkinCheckRadioBox12");
  int y = 28;
  // The boxes sit 28 pixels apart starting at y 28 (28, 56, 84, 112), inside the 150-pixel-high
  // group.
  for (QRadioButton* r : {bsSkinCheckRadioBox9, bsSkinCheckRadioBox10, bsSkinCheckRadioBox11, bsSkinCheckRadioBox12}) {
    r->setGeometry(20, y, 300, 24);
    y += 28;
  }

  bsSkinPanel2 = Named(new QGroupBox(QStringLiteral("转换参数"), bsSkinTabSheet1), "bsSkinPanel2");
  bsSkinPanel2->setGeometry(12, 176, 496, 160);
  auto* label = Named(new QLabel(QStringLiteral("程序最大运行线程数--（同时进行转换的文件个数）"), bsSkinPanel2),
                      "bsSkinStdLabel1");
  label->setGeometry(20, 30, 330, 24);
  bsSkinComboBox2 = Named(new QComboBox(bsSkinPanel2), "bsSkinComboBox2");
  // The items are the texts "1" to "19", so a stored count outside that range is not found by
  // Button1Click.
  for (int i = 1; i <= 19; ++i) bsSkinComboBox2->addItem(QString::number(i));
  bsSkinComboBox2->setGeometry(360, 30, 80, 24);
  bsSkinCheckRadioBox7 =
      Named(new QCheckBox(QStringLiteral("启用多线程模式   （同时进行转换的视频个数）"), bsSkinPanel2),
            "bsSkinCheckRadioBox7");
  bsSkinCheckRadioBox7->setGeometry(20, 66, 330, 24);
  // Kept checked and hidden, so simultaneousConversions takes the list's number and Button2Click
  // writes Thread_Count.
  bsSkinCheckRadioBox7->setChecked(true);
  bsSkinCheckRadioBox7->setVisible(false);
  bsSkinCheckRadioBox8 =
      Named(new QCheckBox(QStringLiteral("转换时进行实时视频预览"), bsSkinPanel2), "bsSkinCheckRadioBox8");
  bsSkinCheckRadioBox8->setGeometry(20, 100, 330, 24);
  // clicked fires only on a user's click, not on setChecked, so setLivePreview calls the handler
  // itself for changes made by code.
  connect(bsSkinCheckRadioBox8, &QCheckBox::clicked, this, [this] { bsSkinCheckRadioBox8Click(); });

  // Page "常规设置".
  bsSkinPanel3 = Named(new QGroupBox(QStringLiteral("转换工作完成后"), bsSkinTabSheet2), "bsSkinPanel3");
  bsSkinPanel3->setGeometry(12, 12, 496, 150);
  bsSkinCheckRadioBox1 =
      Named(new QRadioButton(QStringLiteral("自动打开输出文件夹"), bsSkinPanel3), "bsSkinCheckRadioBox1");
  bsSkinCheckRadioBox2 =
      Named(new QRadioButton(QStringLiteral("自动关闭计算机"), bsSkinPanel3), "bsSkinCheckRadioBox2");
  bsSkinCheckRadioBox4 = Named(new QRadioButton(QStringLiteral(" 播放提示音乐"), bsSkinPanel3), "bsSkinCheckRadioBox4");
  bsSkinCheckRadioBox5 =
      Named(new QRadioButton(QStringLiteral("不进行任何操作"), bsSkinPanel3), "bsSkinCheckRadioBox5");
  y = 28;
  for (QRadioButton* r : {bsSkinCheckRadioBox1, bsSkinCheckRadioBox2, bsSkinCheckRadioBox4, bsSkinCheckRadioBox5}) {
    r->setGeometry(20, y, 300, 24);
    y += 28;
  }
  bsSkinPanel1 = Named(new QGroupBox(QStringLiteral("如果输出文件存在时"), bsSkinTabSheet2), "bsSkinPanel1");
  bsSkinPanel1->setGeometry(12, 176, 496, 100);
  bsSkinCheckRadioBox3 =
      Named(new QRadioButton(QStringLiteral("直接覆盖输出文件"), bsSkinPanel1), "bsSkinCheckRadioBox3");
  bsSkinCheckRadioBox6 =
      Named(new QRadioButton(QStringLiteral("自动重命名输出文件"), bsSkinPanel1), "bsSkinCheckRadioBox6");
  bsSkinCheckRadioBox3->setGeometry(20, 28, 300, 24);
  bsSkinCheckRadioBox6->setGeometry(20, 56, 300, 24);

  bsSkinButton6 = Named(new QPushButton(QStringLiteral("确定"), this), "bsSkinButton6");
  bsSkinButton1 = Named(new QPushButton(QStringLiteral("取消"), this), "bsSkinButton1");
  bsSkinButton6->setGeometry(354, 510, 84, 28);
  bsSkinButton1->setGeometry(446, 510, 84, 28);
  bsSkinButton6->setDefault(true);
  connect(bsSkinButton6, &QPushButton::clicked, this, [this] { bsSkinButton6Click(); });
  connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
  // Gives every radio group a checked box before any file is read.
  setDefaults();
}

void TForm5::setDefaults() {
  // These match what Button1Click writes to a new file: priority "3", count index 0, after-done
  // "0", overwrite "1", preview off.
  bsSkinCheckRadioBox12->setChecked(true);
  bsSkinComboBox2->setCurrentIndex(0);
  bsSkinCheckRadioBox1->setChecked(true);
  bsSkinCheckRadioBox6->setChecked(true);
  bsSkinCheckRadioBox8->setChecked(false);
}

void TForm5::FormCreate() { Button1Click(); }

void TForm5::Button1Click() {
  const QString path = platform::ProgramPaths::SettingsFile();
  // A missing file is created with the defaults, and the controls are set to the same values
  // without reading the file back.
  if (!QFileInfo::exists(path)) {
    platform::IniFile ini(path);
    // Each write comes before `&& ok`, so every key is still written after an earlier failure, and
    // one report covers them all.
    bool ok = ini.WriteString(kSection, "Thread_Count", "0");
    ok = ini.WriteString(kSection, "After_Done", "0") && ok;
    ok = ini.WriteString(kSection, "Show_Preview", "0") && ok;
    ok = ini.WriteString(kSection, "Thread_Priority", "3") && ok;
    ok = ini.WriteString(kSection, "Overwrite_File", "1") && ok;
    if (!ok) SettingsWriteReport::Failed(this, path);
    setDefaults();
    // Calls the callback as well, so it hears the state at creation even when the file is new.
    setLivePreview(false);
    return;
  }

  // Each key: one object for the read, a fresh one for a repair, as every access does.
  auto read = [&](const char* key) { return platform::IniFile(path).ReadString(kSection, key, kMissing); };
  auto repair = [&](const char* key, const QString& value) {
    if (!platform::IniFile(path).WriteString(kSection, key, value)) SettingsWriteReport::Failed(this, path);
  };

  const QString count = read("Thread_Count");
  // Matches the text exactly and case-sensitively: "2" finds index 1, while "02" or "20" find
  // nothing.
  const int countIndex = bsSkinComboBox2->findText(count, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (!IsMissing(count) && countIndex >= 0) {
    bsSkinComboBox2->setCurrentIndex(countIndex);
  } else if (count == "0") {
    bsSkinComboBox2->setCurrentIndex(0);
  } else {
    repair("Thread_Count", "0");
    bsSkinComboBox2->setCurrentIndex(0);
  }

  // A group whose stored position names no box is repaired to the box at `fallback`.
  auto readGroup = [&](const char* key, const RadioGroup& group, int fallback) {
    // Radio buttons in one group box are auto-exclusive, so checking the stored box unchecks the
    // default set by setDefaults.
    if (CheckStoredBox(group, read(key))) return;
    repair(key, QString::number(fallback));
    // For example, an After_Done of "7" is rewritten as "0" in the file and checks box1.
    group[fallback]->setChecked(true);
  };
  readGroup("After_Done", AfterDoneGroup(*this), 0);
  readGroup("Thread_Priority", PriorityGroup(*this), 3);
  readGroup("Overwrite_File", OverwriteGroup(*this), 1);

  const QString preview = read("Show_Preview");
  // Only exactly "1" or "0" is accepted; anything else, such as "true", is rewritten as "0".
  if (preview == "1") {
    setLivePreview(true);
  } else if (preview == "0") {
    setLivePreview(false);
  } else {
    repair("Show_Preview", "0");
    setLivePreview(false);
  }
}

bool TForm5::Button2Click() {
  const QString path = platform::ProgramPaths::SettingsFile();
  platform::IniFile ini(path);
  bool ok = true;
  // Uses the same evaluation order as the creation path, so each write runs even after an earlier
  // one failed.
  if (bsSkinCheckRadioBox7->isChecked()) ok = ini.WriteString(kSection, "Thread_Count", bsSkinComboBox2->currentText());
  ok = ini.WriteString(kSection, "After_Done", CheckedBoxPosition(AfterDoneGroup(*this))) && ok;
  ok = ini.WriteString(kSection, "Show_Preview", bsSkinCheckRadioBox8->isChecked() ? "1" : "0") && ok;
  ok = ini.WriteString(kSection, "Thread_Priority", CheckedBoxPosition(PriorityGroup(*this))) && ok;
  ok = ini.WriteString(kSection, "Overwrite_File", CheckedBoxPosition(OverwriteGroup(*this))) && ok;
  if (!ok) SettingsWriteReport::Failed(this, path);
  return ok;
}

void TForm5::bsSkinButton6Click() {
  Button2Click();
  // Closes even when the write failed, because the failure has already been reported.
  accept();
}

void TForm5::bsSkinButton1Click() { reject(); }

void TForm5::bsSkinCheckRadioBox8Click() {
  // An empty callback is skipped.
  if (onLivePreview_) onLivePreview_(bsSkinCheckRadioBox8->isChecked());
}

void TForm5::setLivePreview(bool on) {
  bsSkinCheckRadioBox8->setChecked(on);
  // Called even when the state did not change, so the callback always hears it.
  bsSkinCheckRadioBox8Click();
}

ThreadPriority TForm5::threadPriority() const {
  // The checks run in group order; with box12 or no box checked the result is Normal.
  if (bsSkinCheckRadioBox9->isChecked()) return ThreadPriority::Idle;
  if (bsSkinCheckRadioBox10->isChecked()) return ThreadPriority::Lowest;
  if (bsSkinCheckRadioBox11->isChecked()) return ThreadPriority::Lower;
  return ThreadPriority::Normal;
}

int TForm5::simultaneousConversions() const {
  // With the hidden box unchecked, only one conversion runs at a time.
  if (!bsSkinCheckRadioBox7->isChecked()) return 1;
  bool ok = false;
  const int n = bsSkinComboBox2->currentText().toInt(&ok);
  // A text that is not a whole number gives 1.
  return ok ? n : 1;
}

bool TForm5::livePreview() const { return bsSkinCheckRadioBox8->isChecked(); }

AfterDoneAction TForm5::afterDoneAction() const {
  // Box1 checked, or no box checked, gives OpenOutputFolder.
  if (bsSkinCheckRadioBox2->isChecked()) return AfterDoneAction::PowerOff;
  if (bsSkinCheckRadioBox4->isChecked()) return AfterDoneAction::PlaySound;
  if (bsSkinCheckRadioBox5->isChecked()) return AfterDoneAction::Nothing;
  return AfterDoneAction::OpenOutputFolder;
}

// False whenever box6, the other box of the group, is checked.
bool TForm5::overwriteOutput() const { return bsSkinCheckRadioBox3->isChecked(); }

}  // namespace shell
