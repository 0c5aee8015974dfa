/*
 * Checks that AvErrorMessage builds "<step> failed for <subject>: <reason>" from an AVERROR code,
 * and that AvErrorText also turns FFmpeg's own codes, which are not errno values, into their text.
 */
#include <QtTest>

#include "engine/common/FFmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

class TestFFmpegError : public QObject {
  Q_OBJECT
 private slots:
  void messageNamesStepSubjectAndReason() {
    const std::string m = engine::AvErrorMessage("Opening the input", "/tmp/a.avi", AVERROR(ENOENT));
    QCOMPARE(QString::fromStdString(m), QString("Opening the input failed for /tmp/a.avi: No such file or directory"));
  }
  void ffmpegCodesHaveTheirOwnText() {
    QCOMPARE(QString::fromStdString(engine::AvErrorText(AVERROR_INVALIDDATA)),
             QString("Invalid data found when processing input"));
  }
};

QTEST_GUILESS_MAIN(TestFFmpegError)
#include "tst_ffmpeg_error.moc"
