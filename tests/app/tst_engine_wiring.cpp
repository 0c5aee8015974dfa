// The main window's engine and log collector: preview flag, the hidden log, and closing during a run.
#include <QCheckBox>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "support/FakeDesktop.h"
#include "support/TestMedia.h"

class TestEngineWiring : public QObject {
  Q_OBJECT
 private slots:
  // Clicking the options dialog's check box sets the engine's Preview at once, and Cancel does not
  // undo it; a second click turns it off again.
  void livePreviewBoxDrivesTheEngine() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    shell::Windows w = shell::CreateWindows();
    QVERIFY(!w.form1->FFVCL->Preview);
    w.form5->bsSkinCheckRadioBox8->click();
    QVERIFY(w.form1->FFVCL->Preview);
    w.form5->bsSkinButton1Click();  // Cancel keeps it
    QVERIFY(w.form1->FFVCL->Preview);
    w.form5->bsSkinCheckRadioBox8->click();
    QVERIFY(!w.form1->FFVCL->Preview);
  }

  void logLinesGoToTheHiddenBoundedLog() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    shell::TForm1 form;
    // QTRY_VERIFY polls while events run, so the line may reach the form's log after this call
    // returns.
    form.FFLogger->Add(16, "Opening the input failed");
    QTRY_VERIFY(!form.mmoLog().empty());
    // The kept line starts with "#" and ends with the level, a colon and the text: level 16 gives
    // ".16: Opening the input failed".
    QVERIFY2(form.mmoLog().back().endsWith(".16: Opening the input failed"), qPrintable(form.mmoLog().back()));
    QVERIFY(form.mmoLog().back().startsWith("#"));
    // Writing kLogLines + 10 lines must leave exactly kLogLines in the log, so its size stays
    // capped.
    for (size_t i = 0; i < shell::TForm1::kLogLines + 10; ++i) form.FFLoggerLog(1, 32, "line");
    QCOMPARE(form.mmoLog().size(), shell::TForm1::kLogLines);
  }

  // Closing during a run stops the engine without waiting for its workers; no notification of
  // the stopped tasks reaches a handler afterwards.
  void closingDuringARunStopsAndDetaches() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QTemporaryDir media;
    const QString clip = media.filePath("long.mp4");
    QString error;
    // A six-second 640x360 clip keeps the encoding running long enough to close the window
    // mid-run.
    QVERIFY2(testsupport::MakeClip(clip, 6, 640, 360, "25", true, &error), qPrintable(error));

    shell::Windows w = shell::CreateWindows();
    shell::ShowMainWindow(w);
    engine::TFFmpegVCL& engine = *w.form1->FFVCL;
    int progress = 0, ends = 0;
    engine.OnProgress = [&](int, const engine::TProgressInfo&) { ++progress; };
    engine.OnTerminate = [&](int, const engine::TTerminateInfo&) { ++ends; };
    for (int i = 0; i < 3; ++i) {
      engine::TInputOptions in;
      engine::ResetInputOptions(in);
      // AddTask returns 0, 1 and 2 in turn, so the engine starts with no tasks.
      QCOMPARE(engine.AddTask(clip.toStdString(), in), i);
      engine::TOutputOptions out;
      engine::ResetOutputOptions(out);
      out.VideoCodec = "libx264";
      out.VideoPreset = "libx264-default";
      QVERIFY(engine.SetOutputFile(i, media.filePath(QString("out%1.mp4").arg(i)).toStdString(), out));
    }
    QVERIFY(engine.Start(1));
    // The close waits for the first progress report so that it lands while tasks are encoding.
    QTRY_VERIFY_WITH_TIMEOUT(progress > 0, 20000);
    const int endsBefore = ends;
    w.form1->close();
    // The handlers are cleared by close() itself, before the engine has stopped working.
    QVERIFY(!engine.OnProgress);
    QVERIFY(!engine.OnTerminate);
    QVERIFY(!w.form1->FFLogger->OnLog);
    const int progressAtClose = progress;
    // Once the workers finish and a further 300 ms pass, both counters must still hold their
    // values from the moment of the close.
    QTRY_VERIFY_WITH_TIMEOUT(!engine.Working(), 20000);
    QTest::qWait(300);
    QCOMPARE(progress, progressAtClose);
    QCOMPARE(ends, endsBefore);
    QVERIFY(dialogs.messages.isEmpty());
  }
};

QTEST_MAIN(TestEngineWiring)
#include "tst_engine_wiring.moc"
