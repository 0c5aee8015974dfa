#pragma once
// File and folder choosers and message boxes, behind an interface tests script.
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace platform {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // One existing file, or an empty text when cancelled. `filters` in Qt's "name (*.a *.b)" form.
  // The dialog shows each filter by its name only, without the patterns in the last brackets.
  virtual QString OpenFile(QWidget* parent, const QString& title, const QStringList& filters) = 0;
  // Several existing files in the order the dialog gives them; empty when cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QStringList& filters) = 0;
  // A folder, or nothing when cancelled; opens at `startDir` when that is a folder.
  virtual std::optional<QString> SelectFolder(QWidget* parent, const QString& title, const QString& startDir) = 0;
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
