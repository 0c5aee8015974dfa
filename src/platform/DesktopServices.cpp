#include "platform/DesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace platform {
namespace {

class RealDesktopServices final : public DesktopServices {
 public:
  bool OpenFolder(const QString& path) override {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
  }
  bool OpenAddress(const QUrl& address) override {
    if (!address.isValid() || address.isEmpty()) return false;
    return QDesktopServices::openUrl(address);
  }
};

DesktopServices* g_installed = nullptr;

}  // namespace

DesktopServices& Desktop() {
  static RealDesktopServices real;
  return g_installed ? *g_installed : real;
}

void SetDesktopServices(DesktopServices* services) {
  g_installed = services;
}

}  // namespace platform
