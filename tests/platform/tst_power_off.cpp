// Powering off through the login manager, against a scripted one on a private bus that answers
// only when the test lets it: the request returns at once, the window's thread goes on handling
// events while the answer is outstanding, and the answer arrives whenever it comes.
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

#include "platform/DesktopServices.h"

namespace {

constexpr int kAnswerTimeout = 20000;

}  // namespace

class TestPowerOff : public QObject {
  Q_OBJECT

  QTemporaryDir busDir_;
  QProcess bus_;
  QString address_;

  // The scripted login manager, started and ready on the private bus.
  std::unique_ptr<QProcess> startManager(const QString& answer) {
    auto manager = std::make_unique<QProcess>();
    manager->start(QStringLiteral(SCRIPTED_LOGIN_MANAGER), {address_, answer});
    if (!manager->waitForStarted(10000)) return nullptr;
    QByteArray out;
    while (!out.contains("ready\n")) {
      if (!manager->waitForReadyRead(10000)) return nullptr;
      out += manager->readAllStandardOutput();
    }
    return manager;
  }

 private slots:
  void initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    QVERIFY2(!daemon.isEmpty(), "dbus-daemon is missing (scripts/setup-deps.sh installs it)");
    bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:dir=") + busDir_.path()});
    QVERIFY(bus_.waitForStarted(10000));
    while (!address_.endsWith('\n')) {
      QVERIFY2(bus_.waitForReadyRead(10000), "the private bus printed no address");
      address_ += QString::fromLocal8Bit(bus_.readAllStandardOutput());
    }
    address_ = address_.trimmed();
    // The program asks the system bus; here that is the private one. Set before the first use.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_.toLocal8Bit());
  }
  void cleanupTestCase() {
    bus_.terminate();
    bus_.waitForFinished(10000);
  }

  void answerArrivesLateWhileEventsGoOn_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("accepted after a while") << "accept" << true;
    QTest::newRow("refused after a while") << "refuse" << false;
  }
  void answerArrivesLateWhileEventsGoOn() {
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    std::unique_ptr<QProcess> manager = startManager(answer);
    QVERIFY(manager);

    std::optional<bool> answered;
    platform::Desktop().PowerOff([&](bool ok) { answered = ok; });
    // The call has returned although the login manager has not even seen the request yet.
    QVERIFY(!answered);
    QByteArray seen;
    QTRY_VERIFY_WITH_TIMEOUT((seen += manager->readAllStandardOutput()).contains("PowerOff"), kAnswerTimeout);
    QVERIFY(seen.contains("PowerOff interactive=true\n"));

    // The user is still at the password prompt: the thread keeps running timers, and no answer
    // is made up meanwhile.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, kAnswerTimeout);
    QVERIFY(!answered);

    manager->write("answer\n");
    QTRY_VERIFY_WITH_TIMEOUT(answered.has_value(), kAnswerTimeout);
    QCOMPARE(*answered, accepted);
    manager->closeWriteChannel();
    QVERIFY(manager->waitForFinished(10000));
  }

  void nobodyToAskAnswersRefused() {
    std::optional<bool> answered;
    platform::Desktop().PowerOff([&](bool ok) { answered = ok; });
    QVERIFY(!answered);  // even a refusal comes from the event loop
    QTRY_VERIFY_WITH_TIMEOUT(answered.has_value(), kAnswerTimeout);
    QCOMPARE(*answered, false);
  }
};

QTEST_MAIN(TestPowerOff)
#include "tst_power_off.moc"
