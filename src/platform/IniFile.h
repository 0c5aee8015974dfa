#pragma once
// A line-preserving INI file.
//
// Every call reads the file afresh and a write goes straight back to disk, so no object
// needs to live between two accesses. Section and key names match whatever their letter
// case; a value is replaced in place, a new key goes to the end of its section, a new
// section to the end of the file, and every other line stays exactly as it was, its line end
// included; a new line takes the line end of the line before it. The file is UTF-8 and written
// atomically, or in place when its folder refuses a new file; either way a kill in the middle
// of a write leaves the old text or the new one. UI thread only (no lock guards the file).
#include <QString>

namespace platform {

class IniFile {
 public:
  explicit IniFile(QString path);

  const QString& path() const { return path_; }

  // The stored value, or `defaultValue` when the file, the section or the key is missing.
  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;

  // False, and nothing written, when the value holds a line break, a name would not read back
  // as itself (spaces around it, a key starting with ";" or "[" or holding "="), or the file
  // cannot be written. Never throws.
  bool WriteString(const QString& section, const QString& key, const QString& value);

  // Removes what saves of `path` cut off between writing and renaming left beside it: regular
  // files named like the save's temporary file ("option.ini.zantiv-save.Ab12Cd"), or like an
  // earlier version's ("option.ini.AbCdEf"). One changed in the last few seconds is left alone:
  // another running copy of the program may be saving it now. Returns how many were removed.
  static int RemoveInterruptedSaves(const QString& path);

 private:
  QString path_;
};

}  // namespace platform
