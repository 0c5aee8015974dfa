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

  static Run RunPlanted(const QString& mode, const QString& options = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The exit code tells a report apart from a planted program that failed on its own.
    env.insert("TSAN_OPTIONS", "halt_on_error=1:exitcode=66" + options);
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
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("shown");  // what the report must show: the planted access, or that it was lost
    QTest::newRow("pixels written, frame freed") << "write-then-free"
                                                 << ""
                                                 << "WritePixels";
    QTest::newRow("pixels cleared, frame unreferenced") << "memset-then-unref"
                                                        << ""
                                                        << "ClearPixels";
    QTest::newRow("pixels copied out, frame freed") << "copy-then-free"
                                                    << ""
                                                    << "CopyPixels";
    QTest::newRow("pooled buffer written, pool ended") << "write-then-pool"
                                                       << ""
                                                       << "WritePixels";
    // FFmpeg frees on one side; on the other our thread's stack is lost, and the thread is ours.
    QTest::newRow("pixels written and forgotten, frame freed") << "write-forgotten-then-free"
                                                               << ":history_size=0"
                                                               << "[failed to restore the stack]";
  }
  void ourSideOfARaceIsReported() {
    QFETCH(QString, mode);
    QFETCH(QString, options);
    QFETCH(QString, shown);
    const Run run = RunPlanted(mode, options);
    QVERIFY2(run.exitCode == 66, qPrintable(QString("exit %1:\n%2").arg(run.exitCode).arg(run.errors)));
    QVERIFY2(run.errors.contains("WARNING: ThreadSanitizer: data race"), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(shown), qPrintable(run.errors));
  }

  void handOverOrderedByTheLibraryIsQuiet() {
    const Run run = RunPlanted("handed-reference");
    QVERIFY2(run.exitCode == 0, qPrintable(QString("exit %1:\n%2").arg(run.exitCode).arg(run.errors)));
    QVERIFY2(!run.errors.contains("ThreadSanitizer"), qPrintable(run.errors));
  }
};

QTEST_GUILESS_MAIN(TestTsanReports)
#include "tst_tsan_reports.moc"
