#pragma once
// The desktop's "open this" services, behind an interface tests replace.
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
};

// The services in effect: the desktop's own unless a test installed others.
DesktopServices& Desktop();
// Installs `services` (not owned) in place of the desktop's; nullptr restores the real ones.
void SetDesktopServices(DesktopServices* services);

}  // namespace platform
