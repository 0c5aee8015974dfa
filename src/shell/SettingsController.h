#pragma once
// The settings the window keeps in option.ini besides the snapshot rules: the skin in effect and
// the output folder, with their choosers, and the folder dialog's memory that the output and
// snapshot choosers share. UI thread only.
#include <QString>
#include <functional>

#include "shell/SkinStore.h"

class QLineEdit;
class QWidget;

namespace shell {

class SettingsController {
 public:
  // What the settings need from the job list.
  struct Links {
    // Makes every row's output name free in a newly chosen output folder.
    std::function<void()> freeRowOutputNames;
  };
  // The widgets the output folder is shown in and hands the focus to; they are built after the
  // skin is put in effect, so they come with attachWidgets().
  struct Widgets {
    QLineEdit* outputFolderEdit = nullptr;  // Video_OutPut_Folder_Edit
    QWidget* focusAfterChoice = nullptr;    // the job list
  };

  // `window` parents the dialogs and message boxes. The window's own skin is in effect until the
  // saved one is read.
  SettingsController(QWidget* window, Links links);
  void attachWidgets(const Widgets& widgets);

  // ---- Skins ----
  SkinStore bsSkinData1;  // the skin in effect for every window
  void readSkin();        // the saved skin at start-up
  bool writeSkin();       // saves the skin in effect; false (reported) when it could not be written
  void chooseSkin();      // the skin dialog; the skin in effect is saved whatever the choice

  // ---- Output folder ----
  const QString& outputFolder() const { return FileOutPutPath; }
  void readOutputFolder();              // the output folder at start-up, created when missing
  bool writeOutputFolder();             // saves the output folder when it names a folder
  void chooseOutputFolder();            // the folder dialog; a new folder frees the rows' output names
  void openOutputFolder();              // hands the folder shown to the desktop when it is a directory
  void openOutputFolderFromSettings();  // the settings page's "打开": the job list keeps the focus
  // The folder dialog shared by the output and snapshot choosers starts in the folder last
  // confirmed in either; the snapshot chooser tells of its own confirmations.
  const QString& folderDialogDirectory() const { return selectDirectoryDialog2Directory; }
  void folderDialogConfirmed(const QString& folder) { selectDirectoryDialog2Directory = folder; }

 private:
  // The output folder is held here and shown in the edit, always together.
  void setOutputFolder(const QString& folder);

  QWidget* window_;
  Links links_;
  Widgets widgets_;
  QString FileOutPutPath;
  QString selectDirectoryDialog2Directory;
};

}  // namespace shell
