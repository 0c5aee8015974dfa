#include "platform/DesktopServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

#include <climits>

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
  void PowerOff(PowerOffAnswer answered) override {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << true;  // interactive: the login manager may ask the user for permission
    // No time limit: a reply timeout would only stop us listening while the login manager, and
    // the user at its password prompt, go on deciding.
    const QDBusPendingCall pending = QDBusConnection::systemBus().asyncCall(call, INT_MAX);
    // Even a bus that cannot be reached answers through the watcher, from the event loop.
    auto* watcher = new QDBusPendingCallWatcher(pending, QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                       const bool accepted = !done->isError();
                       done->deleteLater();
                       if (answered) answered(accepted);
                     });
  }
  bool PlaySound(const QString& path) override { return PlayWaveAsync(path); }
};

DesktopServices* g_installed = nullptr;

}  // namespace

DesktopServices& Desktop() {
  static RealDesktopServices real;
  return g_installed ? *g_installed : real;
}

void SetDesktopServices(DesktopServices* services) { g_installed = services; }

}  // namespace platform
