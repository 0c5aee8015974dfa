#pragma once
// The desktop's services the program asks for (opening folders and addresses, powering off,
// playing a sound), behind an interface tests replace. UI thread only.
#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Opens a folder in the file manager; refuses (false) anything that is not a directory.
  virtual bool OpenFolder(const QString& path) = 0;
  // Opens a web or mail address with the desktop's program for it.
  virtual bool OpenAddress(const QUrl& address) = 0;
  // Called on the UI thread once the login manager has answered a power-off request: true when it
  // accepted, false when it refused or could not be reached.
  using PowerOffAnswer = std::function<void(bool accepted)>;
  // Asks the login manager to power the machine off, letting it ask the user when it must and
  // never forcing other programs' sessions. Returns at once: the user may take as long as they
  // like over a password prompt, and the window keeps working meanwhile.
  virtual void PowerOff(PowerOffAnswer answered) = 0;
  // Starts playing a WAVE file and returns at once; false when the file is missing or cannot play.
  virtual bool PlaySound(const QString& path) = 0;
};

// The services in effect: the desktop's own unless a test installed others.
DesktopServices& Desktop();
// Installs `services` (not owned) in place of the desktop's; nullptr restores the real ones.
void SetDesktopServices(DesktopServices* services);

}  // namespace platform
