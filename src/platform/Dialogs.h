#pragma once
// File and folder choosers and message boxes, behind an interface tests script.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace platform {

// What an open dialog keeps between its uses: the folder of the file chosen last and the file
// type chosen last. Both are empty before the first confirmed choice.
struct FileDialogMemory {
  QString folder;
  QString filter;
};

// The folder an open dialog starts in: the folder of the file chosen last while it exists,
// else the user's home folder (the program's folder of a classic desktop program).
QString OpenDialogStartFolder(const FileDialogMemory& memory);
// Keeps the folder of `chosenFile` and the file type `filter` for the dialog's next use.
void RememberChoice(FileDialogMemory& memory, const QString& chosenFile, const QString& filter);
// The folder a folder dialog starts in: `directory` while it names a folder, else the file
// system's root, the top of the computer.
QString FolderDialogStartFolder(const QString& directory);

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // One existing file, or an empty text when cancelled. `filters` in Qt's "name (*.a *.b)" form.
  // The dialog shows each filter by its name only, without the patterns in the last brackets.
  // It opens where `memory` says and, when confirmed, remembers the file's folder and type.
  virtual QString OpenFile(QWidget* parent, const QString& title, const QStringList& filters,
                           FileDialogMemory& memory) = 0;
  // Several existing files in the order the dialog gives them; empty when cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QStringList& filters,
                                FileDialogMemory& memory) = 0;
  // A folder, or nothing when cancelled; opens at FolderDialogStartFolder(directory).
  virtual std::optional<QString> SelectFolder(QWidget* parent, const QString& title, const QString& directory) = 0;
  // The information box: caption "提示", one OK button.
  virtual void Information(QWidget* parent, const QString& text) = 0;
  // The warning box with the given caption.
  virtual void Warning(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The skin chooser opened at `current`; the chosen position after OK, nothing after Cancel.
  virtual std::optional<int> SelectSkin(QWidget* parent, const QStringList& names, const QStringList& styleSheets,
                                        int current) = 0;
};

// The dialogs in effect: real ones unless a test installed others.
Dialogs& UserDialogs();
// Installs `dialogs` (not owned); nullptr restores the real ones.
void SetUserDialogs(Dialogs* dialogs);

}  // namespace platform
