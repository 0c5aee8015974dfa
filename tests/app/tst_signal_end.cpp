// A signal ends the real program as closing its window does: the run in progress is stopped,
// every output it was writing is finished (its end written, so it decodes to its last frame and
// says how long it is), and the settings file stays as it was.
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <signal.h>

#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "shell/TerminationSignals.h"
#include "support/FakeDesktop.h"
#include "support/SignalHandlers.h"
#include "support/SpawnedProgram.h"
#include "support/TestFiles.h"
#include "support/TestMedia.h"

namespace {

// What ffprobe reads of a file's first video stream: the duration the file declares and, by
// decoding the whole stream, the frames that decode.
struct Probed {
  double duration = -1;        // the file's
  double streamDuration = -1;  // the video stream's
  double frameRate = 0;
  int decodedFrames = -1;
  QString errors;  // what decoding reported; empty for a file that decodes to its end
};

Probed Probe(const QString& path) {
  testsupport::SpawnedProgram p;
  Probed probed;
  if (!p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "format=duration:stream=duration,nb_read_frames,avg_frame_rate", "-of", "json", path})) {
    probed.errors = p.startError();
    return probed;
  }
  if (!p.waitForFinished(120000)) return probed;
  probed.errors = QString::fromUtf8(p.err).trimmed();
  if (p.exitCode() != 0 && probed.errors.isEmpty()) probed.errors = "ffprobe failed";
  const QJsonObject all = QJsonDocument::fromJson(p.out).object();
  const QJsonObject stream = all["streams"].toArray().first().toObject();
  probed.duration = all["format"].toObject()["duration"].toString("-1").toDouble();
  probed.streamDuration = stream["duration"].toString("-1").toDouble();
  probed.decodedFrames = stream["nb_read_frames"].toString("-1").toInt();
  const QStringList rate = stream["avg_frame_rate"].toString().split('/');
  if (rate.size() == 2 && rate[1].toDouble() > 0) probed.frameRate = rate[0].toDouble() / rate[1].toDouble();
  return probed;
}

// The converting program, offscreen, in a home and a configuration folder of its own.
struct ConvertingProgram {
  QTemporaryDir root;
  const QString home = root.filePath("home"), config = root.filePath("config");
  testsupport::SpawnedProgram process;
  QString stderrSeen;

  bool start(const QStringList& args) {
    if (!QDir().mkpath(home) || !QDir().mkpath(config)) return false;
    return process.start(CONVERTING_PROGRAM, args,
                         {"HOME=" + home, "XDG_CONFIG_HOME=" + config, "QT_QPA_PLATFORM=offscreen"});
  }
  // Whether the program says `word` on its standard output within two minutes.
  bool says(const char* word) {
    const bool said = process.waitForOutput(word, 120000);
    stderrSeen = QString::fromLocal8Bit(process.err);
    return said;
  }
  QDir outputs() const { return QDir(home + "/Zantiv视频软件/输出"); }
};

}  // namespace

class TestSignalEnd : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  QStringList inputs_;  // two long clips, so that the run is still going when the signal comes

 private slots:
  void initTestCase() {
    QString error;
    const QString first = media_.filePath("long0.avi");
    QVERIFY2(testsupport::MakeClip(first, 120, 320, 240, "25", true, &error), qPrintable(error));
    const QString second = media_.filePath("long1.avi");
    QVERIFY(QFile::copy(first, second));
    inputs_ = {first, second};
  }

  // A signal that comes while a dialog holds its own event loop ends the program all the same:
  // the dialog's loop and the program's end, the window closes as the user would close it. The
  // handlers in place before are back once the program is over.
  void signalEndsTheProgramFromInsideADialog() {
    const auto before = testsupport::TerminationHandlers();
    {
      testsupport::TempProgramPaths paths;
      testsupport::FakeDialogs dialogs;
      shell::TerminationSignals endSignals;
      QVERIFY(endSignals.installed());
      shell::Windows windows = shell::CreateWindows();
      bool dialogOpen = false;
      QTimer::singleShot(0, windows.form1.get(), [&] {
        QTimer::singleShot(100, [&] {
          dialogOpen = windows.form5->isVisible();
          ::raise(SIGTERM);
        });
        windows.form1->N24Click();  // the options dialog, modal
      });
      QCOMPARE(shell::RunEventLoop(windows, endSignals), 0);
      QVERIFY(dialogOpen);
      QVERIFY(windows.form1->closing());
      QVERIFY(!windows.form1->isVisible());
      QVERIFY(!windows.form5->isVisible());
    }
    QVERIFY(testsupport::TerminationHandlers() == before);
  }

  void signalFinishesEveryOutputAndKeepsTheSettings_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("extension");
    QTest::newRow("SIGTERM, MP4") << int(SIGTERM) << 5 << "mp4";
    QTest::newRow("SIGINT, AVI") << int(SIGINT) << 13 << "avi";
    QTest::newRow("SIGHUP, MP4") << int(SIGHUP) << 5 << "mp4";
  }
  void signalFinishesEveryOutputAndKeepsTheSettings() {
    QFETCH(int, signal);
    QFETCH(int, category);
    QFETCH(QString, extension);
    ConvertingProgram converting;
    testsupport::SpawnedProgram& program = converting.process;
    QVERIFY(converting.start(QStringList{QString::number(category)} + inputs_));
    QVERIFY2(converting.says("converting"), qPrintable(converting.stderrSeen));
    const QString settings = converting.config + "/zantiv-converter/option.ini";
    const QByteArray settingsBefore = testsupport::ReadAll(settings);
    QVERIFY(settingsBefore.contains("[Options]"));

    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(program.pid(), signal), 0);
    QVERIFY(program.waitForFinished(120000));
    qInfo("ended %lld ms after the signal", static_cast<long long>(ending.elapsed()));

    const QDir outputs = converting.outputs();
    const QStringList written = outputs.entryList(QDir::Files);
    QCOMPARE(written.size(), 2);
    for (const QString& name : written) {
      QVERIFY2(name.endsWith("." + extension), qPrintable(name));
      const Probed p = Probe(outputs.filePath(name));
      qInfo("%s: declares %.2f s, its picture %.2f s, decodes %d frames; %s", qPrintable(name), p.duration,
            p.streamDuration, p.decodedFrames, qPrintable(p.errors.left(200)));
      QVERIFY2(p.errors.isEmpty(), qPrintable(name + ": " + p.errors.left(200)));
      QVERIFY2(p.frameRate > 0 && p.decodedFrames > 0, qPrintable(name));
      const double decodedSeconds = p.decodedFrames / p.frameRate;
      // Stopped after the rows showed 3 s, long before the 120 s end.
      QVERIFY2(decodedSeconds >= 2.5 && decodedSeconds < 110, qPrintable(name));
      // The picture is as long as the file says; the sound a stop leaves may run on a little.
      QVERIFY2(qAbs(p.streamDuration - decodedSeconds) < 0.25, qPrintable(name));
      QVERIFY2(qAbs(p.duration - decodedSeconds) < 1.0, qPrintable(name));
    }
    // Ended as closing the window ends it, not killed.
    QVERIFY(program.exitedNormally());
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(testsupport::ReadAll(settings), settingsBefore);
    QCOMPARE(QDir(converting.config + "/zantiv-converter").entryList(QDir::Files), QStringList{"option.ini"});
  }

  // A run broken off between an output's header and its first packet, by a signal or by
  // "停止", leaves no output behind: a header alone plays nothing.
  void stopRightAfterTheHeaderLeavesNoFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("category");
    for (const QString& how : {QStringLiteral("signal"), QStringLiteral("停止")}) {
      for (const auto& [category, name] : {std::pair{5, "MP4"}, std::pair{13, "AVI"}, std::pair{17, "MPEG (VCD)"}}) {
        QTest::newRow(qPrintable(how + ", " + name)) << how << category;
      }
    }
  }
  void stopRightAfterTheHeaderLeavesNoFile() {
    QFETCH(QString, how);
    QFETCH(int, category);
    const QString clip = media_.filePath("short.avi");
    QString error;
    if (!QFile::exists(clip)) QVERIFY2(testsupport::MakeClip(clip, 2, 320, 240, "25", true, &error), qPrintable(error));
    ConvertingProgram converting;
    testsupport::SpawnedProgram& program = converting.process;
    QVERIFY(converting.start(QStringList{"--stop-after-header", how, QString::number(category), clip}));
    QVERIFY2(converting.says("header"), qPrintable(converting.stderrSeen));
    const QDir outputs = converting.outputs();
    if (how == "signal") {
      QCOMPARE(outputs.entryList(QDir::Files).size(), 1);  // the task holds after writing the header
    } else {
      // Stopped, the run is over and the program goes on until it is ended.
      QTRY_VERIFY_WITH_TIMEOUT(outputs.entryList(QDir::Files).isEmpty(), 60000);
    }
    QCOMPARE(::kill(program.pid(), SIGTERM), 0);
    QVERIFY(program.waitForFinished(120000));
    QVERIFY(program.exitedNormally());
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(outputs.entryList(QDir::Files), QStringList());
  }
};

QTEST_MAIN(TestSignalEnd)
#include "tst_signal_end.moc"
