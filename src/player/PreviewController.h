#pragma once
// The preview and its snapshots: the player, its buttons and position slider, the picture
// panel, the snapshot button and the snapshot menu. It works on the widgets the window hands it
// and reaches other subsystems only through its Links.
//
// Threads: made, used and destroyed on the UI thread. The player's notifications reach it there;
// snapshots are written on the snapshot saver's thread, their results posted back here.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/player/FFPlayer.h"
#include "player/SnapshotSaver.h"

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace platform {
class PositionSlider;
class PreviewPanel;
}  // namespace platform

namespace player {

// The widgets the preview works on; each outlives the controller. Their clicks reach the
// controller through the window's handlers.
struct PreviewWidgets {
  platform::PreviewPanel* panel = nullptr;     // the player's picture area
  platform::PositionSlider* slider = nullptr;  // the position slider
  QToolButton* muteOn = nullptr;               // "静音": sound off; hidden while muted
  QToolButton* muteOff = nullptr;              // "静音": sound on again; shown while muted
  QToolButton* snapshotSettings = nullptr;     // "设置": the snapshot menu is its context menu too
  QMenu* snapshotMenu = nullptr;
  QAction *bmp = nullptr, *jpg = nullptr, *gif = nullptr, *png = nullptr;  // the snapshot type marks
  QWidget* dialogParent = nullptr;                                         // the window the folder dialog belongs to
};

// What the preview needs from the rest of the window.
struct PreviewLinks {
  // The input file of the job list's selected row; empty when no row is selected.
  std::function<QString()> selectedInput;
  // Gives the job list the keyboard focus back after a preview button.
  std::function<void()> focusJobList;
  // Where the folder dialog, shared with the output folder chooser, starts: the folder last
  // confirmed in either.
  std::function<QString()> folderDialogStart;
  // A folder confirmed in that dialog: where it starts next time, in either chooser.
  std::function<void(const QString& folder)> folderConfirmed;
  // A warning box with the program's title.
  std::function<void(const QString& text)> warn;
  // Tells the user that the settings file `ini` could not be written.
  std::function<void(const QString& ini)> settingsWriteFailed;
};

class PreviewController : public QObject {
  Q_OBJECT
 public:
  // `dispatcher` brings the player's notifications to the UI thread.
  PreviewController(const PreviewWidgets& widgets, engine::Dispatcher dispatcher, PreviewLinks links);
  // Stops the player and waits for the snapshots still being written.
  ~PreviewController() override;

  // The file the preview shows or is to show.
  QString fileName() const { return T_Movie_PLayer_FileName; }
  void setFileName(const QString& file) { T_Movie_PLayer_FileName = file; }
  void openFile();  // opens fileName() in the preview, paused
  void stop();      // stops the preview, waiting for its threads

  // The preview's buttons and slider.
  void play();
  void pause();
  void restart();
  void muteSound();
  void unmuteSound();
  void sliderPressed();
  void sliderReleased();
  void sliderChanged();
  // A click in the job list: the preview stops when it left no row selected.
  void jobListClicked();

  // The player's notifications.
  void fileOpened(int64_t duration, int frameWidth, int frameHeight, int& screenWidth, int& screenHeight);
  void positionChanged(int64_t pts);
  void stateChanged(engine::TPlayState state);
  void pictureChanged();  // paints the player's current picture into the panel

  // Snapshots and the snapshot menu.
  void takeSnapshot();                   // saves the preview's picture in the snapshot folder
  void markStoredSnapshotTypeOnClick();  // the type marks follow the stored type
  void showSnapshotMenuAtPointer();
  void openSnapshotFolder();
  void chooseSnapshotFolder();
  void chooseSnapshotType(const QString& type);  // "BMP", "JPG", "GIF" or "PNG"

  // The preview player; the window hands its notifications, on the UI thread, to the methods above.
  std::unique_ptr<engine::TFFPlayer> FFPlayer;
  // The duration of the file open in the preview, in microseconds, as the player reported it.
  int64_t FDuration = 0;
  // The control the player's picture is shown in: the panel once a file was opened.
  QWidget* FScreenControl = nullptr;
  // The position slider is held with the mouse ("Down") or not ("UP").
  QString bsSkinSlider1_down_UP = QStringLiteral("UP");

 private:
  void connectSnapshots();
  // The snapshot type rule with its marks; false when a repair could not be written (reported).
  bool readSnapshotType(QString& type);
  // The snapshot folder rule; false when the default could not be written (reported).
  bool readSnapshotFolder(QString& folder);
  void markSnapshotType(QAction* item);
  QAction* snapshotTypeItem(const QString& type) const;  // bmp for anything not JPG, GIF or PNG
  void markStoredSnapshotType();                         // marks only: nothing is written

  PreviewWidgets w_;
  PreviewLinks links_;
  QString T_Movie_PLayer_FileName;
  QAction* snapshotTypeMark_ = nullptr;           // the type item marked last by the program
  std::unique_ptr<SnapshotSaver> snapshotSaver_;  // writes the pictures off the UI thread
};

}  // namespace player
