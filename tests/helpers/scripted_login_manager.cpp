// A stand-in for the login manager on a private bus, for the power-off tests. It owns the login
// manager's name and answers PowerOff only when told to, so a test decides how late the answer is.
//
//   scripted_login_manager <bus address> accept|refuse
//
// Prints "ready" once it owns the name, and "PowerOff interactive=<true|false>" for each call.
// Each line read on standard input answers every call received so far; end of input quits.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

class ScriptedLoginManager final : public QDBusVirtualObject {
 public:
  explicit ScriptedLoginManager(bool accept) : accept_(accept) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.login1.Manager\">"
        "<method name=\"PowerOff\"><arg name=\"interactive\" type=\"b\" direction=\"in\"/></method>"
        "</interface>");
  }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    if (message.interface() != kInterface || message.member() != QLatin1String("PowerOff")) return false;
    const QList<QVariant> args = message.arguments();
    std::printf("PowerOff interactive=%s\n",
                args.size() == 1 && args[0].typeId() == QMetaType::Bool ? (args[0].toBool() ? "true" : "false") : "?");
    std::fflush(stdout);
    message.setDelayedReply(true);
    held_.push_back(accept_ ? message.createReply()
                            : message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                       QStringLiteral("Not allowed to power off")));
    return true;
  }
  void AnswerAll(QDBusConnection& bus) {
    for (const QDBusMessage& reply : held_) bus.send(reply);
    held_.clear();
  }

 private:
  bool accept_;
  std::vector<QDBusMessage> held_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <bus address> accept|refuse\n", argv[0]);
    return 2;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("scripted"));
  ScriptedLoginManager manager(QByteArray(argv[2]) == "accept");
  if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &manager) ||
      !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
    std::fprintf(stderr, "cannot serve on %s: %s\n", argv[1], qPrintable(bus.lastError().message()));
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      input.setEnabled(false);
      app.quit();
      return;
    }
    manager.AnswerAll(bus);
  });
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
