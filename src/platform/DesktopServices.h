#pragma once
// The desktop's services the program asks for (opening folders and addresses, powering off,
// playing a sound), behind an interface tests replace. UI thread only.
#include <QString>
#include <QUrl>

namespace platform {

class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // Opens a folder in the file manager; refuses (false) anything that is not a directory.
  virtual bool OpenFolder(const QString& path) = 0;
  // Opens a web or mail address with the desktop's program for it.
  virtual bool OpenAddress(const QUrl& address) = 0;
  // Asks the login manager to power the machine off, letting it ask the user when it must and
  // never forcing other programs' sessions; false when it refuses or cannot be reached.
  virtual bool PowerOff() = 0;
  // Starts playing a WAVE file and returns at once; false when the file is missing or cannot play.
  virtual bool PlaySound(const QString& path) = 0;
};

// The services in effect: the desktop's own unless a test installed others.
DesktopServices& Desktop();
// Installs `services` (not owned) in place of the desktop's; nullptr restores the real ones.
void SetDesktopServices(DesktopServices* services);

}  // namespace platform
