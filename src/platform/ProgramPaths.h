#pragma once
// Where the program keeps its files. Tests point everything at a temporary folder.
#include <QString>

namespace platform {

struct ProgramPathsConfig {
  QString configDir;   // holds option.ini
  QString homeDir;     // the default output and snapshot folders live below it
  QString programDir;  // the program's own folder (sounds/ring001.wav)
};

class ProgramPaths {
 public:
  static QString SettingsFile();           // <config>/option.ini
  static QString DefaultOutputFolder();    // ~/Zantiv视频软件/输出
  static QString DefaultSnapshotFolder();  // ~/Zantiv视频软件/快照
  static QString ProgramDir();
  // The user's home folder: where the open dialogs start before any file was chosen.
  static QString HomeFolder();
  static QString CompletionSound();  // <program>/sounds/ring001.wav

  // Replaces the folders above until the next call; an empty field keeps the real one.
  static void Override(const ProgramPathsConfig& config);
};

}  // namespace platform
