// What the ThreadSanitizer build reports: a race in which one side is our code is reported,
// whichever library call the other side goes through, also when our side's stack is lost, and
// also next to Qt (in the window's dispatcher, or Qt copying what our thread writes); a
// hand-over that only FFmpeg's or Qt's own synchronisation orders is not, nor a notification
// handed over through the window's dispatcher.
#include <QtTest>

#include "support/SpawnedProgram.h"

class TestTsanReports : public QObject {
  Q_OBJECT

  struct Run {
    int exitCode = -1;
    QString errors;
  };

  static Run RunPlanted(const QString& program, const QString& mode, const QString& options) {
    testsupport::SpawnedProgram p;
    // The exit code tells a report apart from a planted program that failed on its own; the
    // history is the test script's, unless the row asks for another.
    if (!p.start(program, {mode}, {"TSAN_OPTIONS=halt_on_error=1:exitcode=66:history_size=7" + options,
                                   "QT_QPA_PLATFORM=offscreen"})) {
      return {-1, p.startError()};
    }
    const bool finished = p.waitForFinished(60000);
    return {finished && p.exitedNormally() ? p.exitCode() : -1, QString::fromLocal8Bit(p.err)};
  }

  // The program with races planted next to Qt; none in a build without the window.
  static QString WindowRaces() {
#ifdef PLANTED_WINDOW_RACE
    return PLANTED_WINDOW_RACE;
#else
    return QString();
#endif
  }

 private slots:
  void ourSideOfARaceIsReported_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("shown");  // what the report must show: the planted access, or that it was lost
    const QString frames = PLANTED_FRAME_RACE;
    QTest::newRow("pixels written, frame freed") << frames << "write-then-free"
                                                 << ""
                                                 << "WritePixels";
    QTest::newRow("pixels cleared, frame unreferenced") << frames << "memset-then-unref"
                                                        << ""
                                                        << "ClearPixels";
    QTest::newRow("pixels copied out, frame freed") << frames << "copy-then-free"
                                                    << ""
                                                    << "CopyPixels";
    QTest::newRow("pooled buffer written, pool ended") << frames << "write-then-pool"
                                                       << ""
                                                       << "WritePixels";
    // FFmpeg frees on one side; on the other our thread's stack is lost, and the thread is ours.
    QTest::newRow("pixels written and forgotten, frame freed") << frames << "write-forgotten-then-free"
                                                               << ":history_size=0"
                                                               << "[failed to restore the stack]";
    const QString window = WindowRaces();
    QTest::newRow("notification's data changed after posting") << window << "written-after-posting"
                                                               << ""
                                                               << "ChangeAfterPosting";
    QTest::newRow("bytes written while Qt copies them") << window << "written-while-qt-copies"
                                                        << ""
                                                        << "WriteBytes";
    // Qt's code on both sides, but the lost side ran on a thread of ours, which may run our code.
    QTest::newRow("Qt's write forgotten on our thread") << window << "qt-forgotten-on-our-thread"
                                                        << ":history_size=0"
                                                        << "[failed to restore the stack]";
  }
  void ourSideOfARaceIsReported() {
    QFETCH(QString, program);
    QFETCH(QString, mode);
    QFETCH(QString, options);
    QFETCH(QString, shown);
    if (program.isEmpty()) QSKIP("built without the window");
    const Run run = RunPlanted(program, mode, options);
    QVERIFY2(run.exitCode == 66, qPrintable(QString("exit %1:\n%2").arg(run.exitCode).arg(run.errors)));
    QVERIFY2(run.errors.contains("WARNING: ThreadSanitizer: data race"), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(shown), qPrintable(run.errors));
  }

  void handOverOrderedByTheLibraryIsQuiet_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("options");
    QTest::newRow("frame reference handed over") << QString(PLANTED_FRAME_RACE) << "handed-reference" << "";
    QTest::newRow("notification handed over by the dispatcher") << WindowRaces() << "posted-through-dispatcher"
                                                                << "";
    QTest::newRow("bytes written and copied by Qt") << WindowRaces() << "qt-on-both-sides" << "";
    // The lost side ran on a thread of Qt's pool, which runs Qt's code only.
    QTest::newRow("Qt's write forgotten on Qt's pool") << WindowRaces() << "qt-pool-forgotten"
                                                       << ":history_size=0";
  }
  void handOverOrderedByTheLibraryIsQuiet() {
    QFETCH(QString, program);
    QFETCH(QString, mode);
    QFETCH(QString, options);
    if (program.isEmpty()) QSKIP("built without the window");
    const Run run = RunPlanted(program, mode, options);
    QVERIFY2(run.exitCode == 0, qPrintable(QString("exit %1:\n%2").arg(run.exitCode).arg(run.errors)));
    QVERIFY2(!run.errors.contains("ThreadSanitizer"), qPrintable(run.errors));
  }
};

QTEST_GUILESS_MAIN(TestTsanReports)
#include "tst_tsan_reports.moc"
