// The skin is kept as [Skin] SetSkin and the output folder as [OutPath] OutPath of option.ini.
#include "shell/SettingsController.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "shell/OutputFolderSetting.h"
#include "shell/SettingsWriteReport.h"

namespace shell {

SettingsController::SettingsController(QWidget* window, Links links) : window_(window), links_(std::move(links)) {
  bsSkinData1.SetSkinIndex(1);
}

void SettingsController::attachWidgets(const Widgets& widgets) { widgets_ = widgets; }

void SettingsController::readSkin() {
  const QString path = platform::ProgramPaths::SettingsFile();
  const QString stored = platform::IniFile(path).ReadString("Skin", "SetSkin", QStringLiteral("Error"));
  if (stored.isEmpty() || stored == QStringLiteral("Error")) {
    if (!platform::IniFile(path).WriteString("Skin", "SetSkin", "0")) SettingsWriteReport::Failed(window_, path);
    bsSkinData1.SetSkinIndex(0);
    return;
  }
  // A hand-edited value that is no number is ignored like an index outside the stored skins;
  // the file keeps it until the skin dialog writes the skin in effect.
  bool ok = false;
  const int index = stored.toInt(&ok);
  if (ok) bsSkinData1.SetSkinIndex(index);
}

bool SettingsController::writeSkin() {
  const QString path = platform::ProgramPaths::SettingsFile();
  if (platform::IniFile(path).WriteString("Skin", "SetSkin", QString::number(bsSkinData1.SkinIndex()))) return true;
  SettingsWriteReport::Failed(window_, path);
  return false;
}

void SettingsController::chooseSkin() {
  const std::optional<int> chosen = platform::UserDialogs().SelectSkin(
      window_, SkinStore::Names(), SkinStore::StyleSheets(), bsSkinData1.SkinIndex());
  if (chosen) bsSkinData1.SetSkinIndex(*chosen);
  writeSkin();
}

void SettingsController::setOutputFolder(const QString& folder) {
  FileOutPutPath = folder;
  widgets_.outputFolderEdit->setText(folder);
}

void SettingsController::readOutputFolder() {
  const QString path = platform::ProgramPaths::SettingsFile();
  const bool exists = QFileInfo::exists(path);
  const QString stored =
      exists ? platform::IniFile(path).ReadString("OutPath", "OutPath", QStringLiteral("Error")) : QString();
  const StartupOutputFolder start =
      ResolveStartupOutputFolder(stored, exists, platform::ProgramPaths::DefaultOutputFolder());
  // A folder that cannot be created is still the output folder; the run reports what fails.
  EnsureFolder(start.folder);
  if (start.writeBack) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!platform::IniFile(path).WriteString("OutPath", "OutPath", start.folder)) {
      SettingsWriteReport::Failed(window_, path);
    }
  }
  setOutputFolder(start.folder);
}

bool SettingsController::writeOutputFolder() {
  if (!QFileInfo(FileOutPutPath).isDir()) return false;
  const QString path = platform::ProgramPaths::SettingsFile();
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!platform::IniFile(path).WriteString("OutPath", "OutPath", FileOutPutPath)) {
    SettingsWriteReport::Failed(window_, path);
    return false;
  }
  return true;
}

void SettingsController::chooseOutputFolder() {
  const std::optional<QString> chosen =
      platform::UserDialogs().SelectFolder(window_, QStringLiteral("选择输出目录"), selectDirectoryDialog2Directory);
  if (!chosen) return;  // cancelled: nothing changes
  selectDirectoryDialog2Directory = *chosen;
  if (!QFileInfo(*chosen).isDir()) return;
  // option.ini keeps one value per line: such a folder could be used but never saved.
  if (chosen->contains('\n') || chosen->contains('\r')) {
    platform::UserDialogs().Information(window_, QStringLiteral("文件夹名称中含有换行符，不能作为输出文件夹。"));
    return;
  }
  const QString folder = QDir::cleanPath(*chosen);
  const bool changed = folder != FileOutPutPath;
  setOutputFolder(folder);
  if (changed) links_.freeRowOutputNames();
  writeOutputFolder();
  widgets_.focusAfterChoice->setFocus();
}

void SettingsController::openOutputFolderFromSettings() {
  openOutputFolder();
  widgets_.focusAfterChoice->setFocus();
}

void SettingsController::openOutputFolder() {
  // Only a directory is handed to the desktop: a deleted folder must not turn into "open this file".
  const QString folder = widgets_.outputFolderEdit->text();
  if (QFileInfo(folder).isDir()) platform::Desktop().OpenFolder(folder);
}

}  // namespace shell
