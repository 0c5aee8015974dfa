// The skin in effect, kept as [Skin] SetSkin of option.ini.
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ProgramPaths.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"

namespace shell {

void TForm1::Button3Click() {
  const QString path = platform::ProgramPaths::SettingsFile();
  const QString stored = platform::IniFile(path).ReadString("Skin", "SetSkin", QStringLiteral("Error"));
  if (stored.isEmpty() || stored == QStringLiteral("Error")) {
    if (!platform::IniFile(path).WriteString("Skin", "SetSkin", "0")) SettingsWriteReport::Failed(this, path);
    bsSkinData1.SetSkinIndex(0);
    return;
  }
  // A hand-edited value that is no number is ignored like an index outside the stored skins;
  // the file keeps it until the skin dialog writes the skin in effect.
  bool ok = false;
  const int index = stored.toInt(&ok);
  if (ok) bsSkinData1.SetSkinIndex(index);
}

bool TForm1::Button4Click() {
  const QString path = platform::ProgramPaths::SettingsFile();
  if (platform::IniFile(path).WriteString("Skin", "SetSkin", QString::number(bsSkinData1.SkinIndex()))) return true;
  SettingsWriteReport::Failed(this, path);
  return false;
}

void TForm1::N23Click() {
  const std::optional<int> chosen =
      platform::UserDialogs().SelectSkin(this, SkinStore::Names(), SkinStore::StyleSheets(), bsSkinData1.SkinIndex());
  if (chosen) bsSkinData1.SetSkinIndex(*chosen);
  Button4Click();
}

}  // namespace shell
