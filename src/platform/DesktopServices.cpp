#include "platform/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

#include "platform/SoundPlayer.h"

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
  bool PowerOff() override {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << true;  // interactive: the login manager may ask the user for permission
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 30000);
    return reply.type() == QDBusMessage::ReplyMessage;
  }
  bool PlaySound(const QString& path) override { return PlayWaveAsync(path); }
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
