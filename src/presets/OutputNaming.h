#pragma once

#include <QSet>
#include <QString>

namespace presets {

// The file name of a path or name (cut at the platform's separators only: on Linux a name may
// hold ":" and "\"), with its extension, the part from its last ".", replaced by `extension`;
// a name without "." gets `extension` appended. Serves both the name of a file being added and
// a row's output name when another preset is chosen for it.
QString NameWithExtension(const QString& pathOrName, const QString& extension);

// What an output name must not collide with when a file is added.
struct OutputNameRules {
  // "直接覆盖输出文件": an existing file may be overwritten (an input file never).
  bool overwriteExisting = false;
  // Full output paths of the rows already in the job list, formed with the current output folder.
  // Two rows never share an output file, whatever the disk holds.
  QSet<QString> otherRowsOutputPaths;
  // Input paths of all rows. No output is ever written onto an input file.
  QSet<QString> rowsInputPaths;
};

// Where a file being added is converted to: the output folder, the input's file name with the
// preset's name extension, and, when that name is taken, "_1", "_2", ... before the extension,
// the first number whose name is free. A name is taken by another row's output, by any row's
// input or the file's own input, and, unless overwriting is allowed, by an existing file
// (not a folder). Reads the disk; call it on the UI thread while the add runs.
QString FreeOutputPath(const QString& outputFolder, const QString& inputPath, const QString& nameExtension,
                       const OutputNameRules& rules);

// Where a renamed output goes: the output folder and `name` (which ends in `nameExtension`), or,
// when that is taken, the first free numbered name as above. The rename has no input of its own
// beyond the rows' inputs in `rules`.
QString FreeRenamedOutputPath(const QString& outputFolder, const QString& name, const QString& nameExtension,
                              const OutputNameRules& rules);

}  // namespace presets
