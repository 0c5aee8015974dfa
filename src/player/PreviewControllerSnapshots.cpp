// The snapshot button and the snapshot menu: folder, picture type, saving the preview's picture.
#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolButton>

#include "engine/player/SnapshotPicture.h"
#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/FileSystemPath.h"
#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "platform/UiThreadDispatcher.h"
#include "player/PreviewController.h"
#include "player/SnapshotSettings.h"
#include "player/SnapshotWriter.h"

namespace player {

void PreviewController::connectSnapshots() {
  // The menu is the button's context menu as well.
  w_.snapshotSettings->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(w_.snapshotSettings, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { w_.snapshotMenu->popup(w_.snapshotSettings->mapToGlobal(at)); });
  snapshotTypeMark_ = w_.bmp;
  snapshotSaver_ = std::make_unique<SnapshotSaver>(platform::UiThreadDispatcher(this));
  // The menu opens on the button's press and takes the release, so the button's click, which
  // marks the stored type, does not come with a mouse; the marks are brought up to date at every
  // opening instead, from the stored type as it is (a repair waits for a snapshot or a click).
  connect(w_.snapshotMenu, &QMenu::aboutToShow, this, [this] { markStoredSnapshotType(); });
}

bool PreviewController::readSnapshotFolder(QString& folder) {
  const QString ini = platform::ProgramPaths::SettingsFile();
  const SnapshotSetting s = SnapshotFolderRule(ini, platform::ProgramPaths::DefaultSnapshotFolder());
  folder = s.value;
  if (s.writeFailed) links_.settingsWriteFailed(ini);
  return !s.writeFailed;
}

bool PreviewController::readSnapshotType(QString& type) {
  const QString ini = platform::ProgramPaths::SettingsFile();
  const SnapshotSetting s = SnapshotTypeRule(ini);
  if (s.writeFailed) {
    links_.settingsWriteFailed(ini);
    return false;
  }
  type = s.value;
  markSnapshotType(snapshotTypeItem(type));
  return true;
}

QAction* PreviewController::snapshotTypeItem(const QString& type) const {
  return type == "JPG" ? w_.jpg : type == "GIF" ? w_.gif : type == "PNG" ? w_.png : w_.bmp;
}

void PreviewController::markStoredSnapshotType() {
  markSnapshotType(
      snapshotTypeItem(StoredSnapshotType(platform::ProgramPaths::SettingsFile()).value_or(QStringLiteral("BMP"))));
}

void PreviewController::takeSnapshot() {
  // The picture of this moment, as decoded; the player goes on while it is converted and written.
  std::shared_ptr<const engine::ShownPicture> picture = FFPlayer->CurrentPicture();
  QString folder, type;
  if (!readSnapshotFolder(folder) || !readSnapshotType(type)) return;
  if (!picture || !engine::HoldsSnapshotPicture(*picture)) return;
  const QString path = NextSnapshotPath(folder, T_Movie_PLayer_FileName, SnapshotExtension(type));
  // The name is taken here, so that the next snapshot, taken while this one is still being
  // written, gets the next number; the picture is made and written on the saver's thread.
  SnapshotFile file;
  std::string error;
  if (!CreateSnapshotFile(platform::FileSystemPath(path), file, error)) {
    links_.warn(QString::fromStdString(error));
    return;
  }
  const bool gif = type == QLatin1String("GIF");
  snapshotSaver_->Save([picture, gif] { return engine::MakeSnapshotPicture(*picture, gif); }, type.toStdString(),
                       std::move(file),
                       [this](const std::string& failure) {
                         if (!failure.empty()) links_.warn(QString::fromStdString(failure));
                       });
}

void PreviewController::markStoredSnapshotTypeOnClick() {
  QString type;
  readSnapshotType(type);
}

void PreviewController::showSnapshotMenuAtPointer() { w_.snapshotMenu->popup(QCursor::pos()); }

void PreviewController::openSnapshotFolder() {
  QString folder;
  if (!readSnapshotFolder(folder)) return;
  platform::Desktop().OpenFolder(folder);
}

void PreviewController::chooseSnapshotFolder() {
  // The dialog is shared with the output folder chooser and starts where either was last confirmed.
  const std::optional<QString> chosen =
      platform::UserDialogs().SelectFolder(w_.dialogParent, QStringLiteral("选择输出目录"), links_.folderDialogStart());
  if (!chosen) return;  // cancelled: nothing changes
  links_.folderConfirmed(*chosen);
  if (!QDir::isAbsolutePath(*chosen) || !QFileInfo(*chosen).isDir()) return;
  const QString ini = platform::ProgramPaths::SettingsFile();
  QDir().mkpath(QFileInfo(ini).absolutePath());
  if (!platform::IniFile(ini).WriteString("SnapShot", "Dir", *chosen)) links_.settingsWriteFailed(ini);
}

void PreviewController::chooseSnapshotType(const QString& type) {
  QAction* item = snapshotTypeItem(type);
  const QString ini = platform::ProgramPaths::SettingsFile();
  QDir().mkpath(QFileInfo(ini).absolutePath());
  if (!platform::IniFile(ini).WriteString("SnapShot", "Picture", type)) {
    // The menu marked the item on its own; the stored type has not changed.
    markSnapshotType(snapshotTypeMark_);
    links_.settingsWriteFailed(ini);
    return;
  }
  markSnapshotType(item);
}

void PreviewController::markSnapshotType(QAction* item) {
  snapshotTypeMark_ = item;
  item->setChecked(true);
}

}  // namespace player
