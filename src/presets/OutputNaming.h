#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

namespace presets {

// The longest file name the file system takes, in bytes of its UTF-8 form (NAME_MAX on Linux).
inline constexpr int kMaxFileNameBytes = 255;

// The file name of a path or name (cut at the platform's separators only: on Linux a name may
// hold ":" and "\"), with its extension, the part from its last ".", replaced by `extension`;
// a name without "." gets `extension` appended. Serves both the name of a file being added and
// a row's output name when another preset is chosen for it.
QString NameWithExtension(const QString& pathOrName, const QString& extension);

// The extension of a name as NameWithExtension sees it: the part from its last "." ("" when it
// has none, or only the leading dot of a hidden file's name).
QString ExtensionOf(const QString& name);

// `stem` + `tail`, with the stem shortened at a character boundary so that the whole name fits
// in kMaxFileNameBytes; a name that fits stays as it is.
QString FitFileName(const QString& stem, const QString& tail);

// The output names and the inputs of the job list's rows, updated row by row as rows come,
// change and go, so that finding a free name never walks every row. A name or input held by
// two rows counts twice and stays taken until both let it go. UI thread only.
class TakenOutputNames {
 public:
  // A row's output name: a file name in the output folder, without the folder.
  void addOutputName(const QString& name);
  void removeOutputName(const QString& name);
  // A row's input path; made absolute and clean once here. The file's identity on disk is read
  // here too, so that a link to the input is known for that input later.
  void addInput(const QString& path);
  void removeInput(const QString& path);
  void clear();

  // How many rows have this output name.
  int outputNameCount(const QString& name) const { return names_.value(name); }
  // True when `cleanAbsolutePath` is a row's input, by its path or, for an existing file,
  // by the file it is (`fileId`, see FileIdentity).
  bool isInput(const QString& cleanAbsolutePath, const std::optional<std::pair<quint64, quint64>>& fileId) const;

 private:
  struct Input {
    int count = 0;
    std::optional<std::pair<quint64, quint64>> fileId;
  };
  QHash<QString, int> names_;
  QHash<QString, Input> inputs_;
  QHash<std::pair<quint64, quint64>, int> inputFiles_;
};

// What an output name must not collide with.
struct OutputNameRules {
  // "直接覆盖输出文件": an existing file may be overwritten (an input file never).
  bool overwriteExisting = false;
  // The rows of the job list: two rows never share an output file, and no output is ever
  // written onto an input. nullptr when there are none to heed.
  const TakenOutputNames* rows = nullptr;
  // The output name the row being renamed has now: it never counts against the row itself.
  QString ownOutputName;
};

// Where a file being added is converted to: the output folder, the input's file name with the
// preset's name extension, and, when that name is taken, "_1", "_2", ... before the extension,
// the first number whose name is free. A name is taken by a row's output, by any row's input or
// the file's own input, and, unless overwriting is allowed, by an existing file (not a folder).
// Every name tried fits kMaxFileNameBytes (FitFileName). Reads the disk; UI thread.
QString FreeOutputPath(const QString& outputFolder, const QString& inputPath, const QString& nameExtension,
                       const OutputNameRules& rules);

// Where a row's renamed output goes: the output folder and `name` (which ends in
// `nameExtension`), or, when that is taken, the first free numbered name as above.
QString FreeRenamedOutputPath(const QString& outputFolder, const QString& name, const QString& nameExtension,
                              const OutputNameRules& rules);

}  // namespace presets
