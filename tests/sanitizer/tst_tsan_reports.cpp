// What the ThreadSanitizer build reports: a race in which one side is our code is reported,
// whichever library call the other side goes through; a hand-over that only FFmpeg's own
// atomics order is not.
#include <QProcess>
#include <QtTest>

class TestTsanReports : public QObject {
  Q_OBJECT

  struct Run {
    int exitCode = -1;
    QString errors;
  };

  static Run RunPlanted(const QString& mode) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The exit code tells a report apart from a planted program that failed on its own.
    env.insert("TSAN_OPTIONS", "halt_on_error=1:exitcode=66");
    p.setProcessEnvironment(env);
    p.start(PLANTED_FRAME_RACE, {mode});
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
  }

 private slots:
  void ourSideOfARaceIsReported_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("ourFrame");  // the planted access the report must name
    QTest::newRow("pixels written, frame freed") << "write-then-free"
                                                 << "WritePixels";
    QTest::newRow("pixels cleared, frame unreferenced") << "memset-then-unref"
                                                        << "ClearPixels";
    QTest::newRow("pixels copied out, frame freed") << "copy-then-free"
                                                    << "CopyPixels";
    QTest::newRow("pooled buffer written, pool ended") << "write-then-pool"
                                                       << "WritePixels";
  }
  void ourSideOfARaceIsReported() {
    QFETCH(QString, mode);
    QFETCH(QString, ourFrame);
    const Run run = RunPlanted(mode);
    QVERIFY2(run.exitCode == 66, qPrintable(QString("exit %1:\n%2").arg(run.exitCode).arg(run.errors)));
    QVERIFY2(run.errors.contains("WARNING: ThreadSanitizer: data race"), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(ourFrame), qPrintable(run.errors));
  }

  void handOverOrderedByTheLibraryIsQuiet() {
    const Run run = RunPlanted("handed-reference");
    QVERIFY2(run.exitCode == 0, qPrintable(QString("exit %1:\n%2").arg(run.exitCode).arg(run.errors)));
    QVERIFY2(!run.errors.contains("ThreadSanitizer"), qPrintable(run.errors));
  }
};

QTEST_GUILESS_MAIN(TestTsanReports)
#include "tst_tsan_reports.moc"
