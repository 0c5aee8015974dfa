// The output folder: held in FileOutPutPath and shown in Video_OutPut_Folder_Edit, always together.
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "joblist/JobRow.h"
#include "platform/Dialogs.h"
#include "platform/DesktopServices.h"
#include "platform/IniFile.h"
#include "platform/JobListView.h"
#include "platform/ProgramPaths.h"
#include "presets/OutputNaming.h"
#include "shell/OutputFolderSetting.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"

namespace shell {

void TForm1::setOutputFolder(const QString& folder) {
  FileOutPutPath = folder;
  Video_OutPut_Folder_Edit->setText(folder);
}

void TForm1::Button17Click() {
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
      SettingsWriteReport::Failed(this, path);
    }
  }
  setOutputFolder(start.folder);
}

bool TForm1::Button16Click() {
  if (!QFileInfo(FileOutPutPath).isDir()) return false;
  const QString path = platform::ProgramPaths::SettingsFile();
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!platform::IniFile(path).WriteString("OutPath", "OutPath", FileOutPutPath)) {
    SettingsWriteReport::Failed(this, path);
    return false;
  }
  return true;
}

void TForm1::bsSkinButton5Click() {
  const std::optional<QString> chosen = platform::UserDialogs().SelectFolder(
      this, QStringLiteral("选择输出目录"), selectDirectoryDialog2Directory);
  if (!chosen) return;  // cancelled: nothing changes
  selectDirectoryDialog2Directory = *chosen;
  if (!QFileInfo(*chosen).isDir()) return;
  // option.ini keeps one value per line: such a folder could be used but never saved.
  if (chosen->contains('\n') || chosen->contains('\r')) {
    platform::UserDialogs().Information(this, QStringLiteral("文件夹名称中含有换行符，不能作为输出文件夹。"));
    return;
  }
  const QString folder = QDir::cleanPath(*chosen);
  const bool changed = folder != FileOutPutPath;
  setOutputFolder(folder);
  if (changed) freeRowOutputNames();
  Button16Click();
  lvFiles->setFocus();
}

void TForm1::bsSkinButton6Click() {
  Button20Click();
  lvFiles->setFocus();
}

void TForm1::Button20Click() {
  // Only a directory is handed to the desktop: a deleted folder must not turn into "open this file".
  const QString folder = Video_OutPut_Folder_Edit->text();
  if (QFileInfo(folder).isDir()) platform::Desktop().OpenFolder(folder);
}

}  // namespace shell
