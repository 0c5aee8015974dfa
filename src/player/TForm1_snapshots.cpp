// The snapshot button and the snapshot menu: folder, picture type, saving the preview's picture.
#include <QAction>
#include <QDir>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include "engine/player/PlayerPicture.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/FileSystemPath.h"
#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "player/SnapshotSettings.h"
#include "player/SnapshotWriter.h"
#include "shell/AppTitle.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"

namespace shell {

void TForm1::connectSnapshotHandlers() {
  connect(bsSkinButton22, &QToolButton::clicked, this, [this] { bsSkinButton22Click(); });
  connect(bsSkinButton23, &QToolButton::clicked, this, [this] { bsSkinButton23Click(); });
  bsSkinButton23->installEventFilter(this);
  // The menu is the button's context menu as well.
  bsSkinButton23->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(bsSkinButton23, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { bsSkinPopupMenu2->popup(bsSkinButton23->mapToGlobal(at)); });
  snapshotTypeMark_ = BMP1;
  snapshotSaver_ = std::make_unique<player::SnapshotSaver>(this);
  // The menu opens on the button's press and takes the release, so the button's click, which
  // marks the stored type, does not come with a mouse; the marks are brought up to date at every
  // opening instead, from the stored type as it is (a repair waits for a snapshot or a click).
  connect(bsSkinPopupMenu2, &QMenu::aboutToShow, this, [this] { markStoredSnapshotType(); });
  connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
  connect(MenuItem2, &QAction::triggered, this, [this] { MenuItem2Click(); });
  connect(BMP1, &QAction::triggered, this, [this] { BMP1Click(); });
  connect(JPG1, &QAction::triggered, this, [this] { JPG1Click(); });
  connect(GIF1, &QAction::triggered, this, [this] { GIF1Click(); });
  connect(PNG1, &QAction::triggered, this, [this] { PNG1Click(); });
}

bool TForm1::readSnapshotFolder(QString& folder) {
  const QString ini = platform::ProgramPaths::SettingsFile();
  const player::SnapshotSetting s = player::SnapshotFolderRule(ini, platform::ProgramPaths::DefaultSnapshotFolder());
  folder = s.value;
  if (s.writeFailed) SettingsWriteReport::Failed(this, ini);
  return !s.writeFailed;
}

bool TForm1::readSnapshotType(QString& type) {
  const QString ini = platform::ProgramPaths::SettingsFile();
  const player::SnapshotSetting s = player::SnapshotTypeRule(ini);
  if (s.writeFailed) {
    SettingsWriteReport::Failed(this, ini);
    return false;
  }
  type = s.value;
  markSnapshotType(snapshotTypeItem(type));
  return true;
}

QAction* TForm1::snapshotTypeItem(const QString& type) const {
  return type == "JPG" ? JPG1 : type == "GIF" ? GIF1 : type == "PNG" ? PNG1 : BMP1;
}

void TForm1::markStoredSnapshotType() {
  markSnapshotType(
      snapshotTypeItem(player::StoredSnapshotType(platform::ProgramPaths::SettingsFile()).value_or(QStringLiteral("BMP"))));
}

void TForm1::bsSkinButton22Click() {
  // The picture of this moment, as decoded; the player goes on while it is converted and written.
  std::shared_ptr<const engine::ShownPicture> picture = currentPreviewPicture();
  QString folder, type;
  if (!readSnapshotFolder(folder) || !readSnapshotType(type)) return;
  if (!picture || !picture->frame) return;
  const QString path =
      player::NextSnapshotPath(folder, T_Movie_PLayer_FileName, player::SnapshotExtension(type));
  // The name is taken here, so that the next snapshot, taken while this one is still being
  // written, gets the next number; the picture is written on the saver's thread.
  player::SnapshotFile file;
  std::string error;
  if (!player::CreateSnapshotFile(platform::FileSystemPath(path), file, error)) {
    platform::UserDialogs().Warning(this, kAppTitle, QString::fromStdString(error));
    return;
  }
  snapshotSaver_->Save([picture] { return engine::FullSizePicture(*picture); }, type.toStdString(), std::move(file), [this](const std::string& failure) {
    if (!failure.empty()) platform::UserDialogs().Warning(this, kAppTitle, QString::fromStdString(failure));
  });
}

void TForm1::bsSkinButton23Click() {
  QString type;
  readSnapshotType(type);
}

void TForm1::bsSkinButton23MouseDown() {
  bsSkinPopupMenu2->popup(QCursor::pos());
}

void TForm1::MenuItem1Click() {
  QString folder;
  if (!readSnapshotFolder(folder)) return;
  platform::Desktop().OpenFolder(folder);
}

void TForm1::MenuItem2Click() {
  // The dialog is shared with the output folder chooser and starts where either was last confirmed.
  const std::optional<QString> chosen = platform::UserDialogs().SelectFolder(
      this, QStringLiteral("选择输出目录"), selectDirectoryDialog2Directory);
  if (!chosen) return;  // cancelled: nothing changes
  selectDirectoryDialog2Directory = *chosen;
  if (!QDir::isAbsolutePath(*chosen) || !QFileInfo(*chosen).isDir()) return;
  const QString ini = platform::ProgramPaths::SettingsFile();
  QDir().mkpath(QFileInfo(ini).absolutePath());
  if (!platform::IniFile(ini).WriteString("SnapShot", "Dir", *chosen)) SettingsWriteReport::Failed(this, ini);
}

void TForm1::chooseSnapshotType(QAction* item, const QString& type) {
  const QString ini = platform::ProgramPaths::SettingsFile();
  QDir().mkpath(QFileInfo(ini).absolutePath());
  if (!platform::IniFile(ini).WriteString("SnapShot", "Picture", type)) {
    // The menu marked the item on its own; the stored type has not changed.
    markSnapshotType(snapshotTypeMark_);
    SettingsWriteReport::Failed(this, ini);
    return;
  }
  markSnapshotType(item);
}

void TForm1::markSnapshotType(QAction* item) {
  snapshotTypeMark_ = item;
  item->setChecked(true);
}

void TForm1::BMP1Click() {
  chooseSnapshotType(BMP1, QStringLiteral("BMP"));
}
void TForm1::JPG1Click() {
  chooseSnapshotType(JPG1, QStringLiteral("JPG"));
}
void TForm1::GIF1Click() {
  chooseSnapshotType(GIF1, QStringLiteral("GIF"));
}
void TForm1::PNG1Click() {
  chooseSnapshotType(PNG1, QStringLiteral("PNG"));
}

}  // namespace shell
