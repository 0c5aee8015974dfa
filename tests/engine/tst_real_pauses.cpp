// Recordings whose times pause for real, in containers that store each packet's time: a still
// screen, a held title, a gap between recorded clips, a voice recording's silence without
// packets, a slideshow. Converted to the MP4, AVI and M4A presets, each output keeps the
// input's length to within a frame, and nothing is said to be missing.
#include <QTemporaryDir>
#include <QtTest>

#include "MediaFacts.h"
#include "PresetOutputs.h"
#include "TimeShapes.h"

extern "C" {
#include <libavutil/log.h>
}

class TestRealPauses : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(dir_.isValid());
  }

  void realPausesAreKeptWhole_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("preset");
    const std::vector<timeshapes::TrueShape> shapes = timeshapes::TrueShapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      for (const char* preset : {"MP4", "AVI", "M4A"}) {
        if (std::string(preset) == "M4A" && !shapes[i].sound) continue;
        QTest::addRow("%s to %s", shapes[i].file.c_str(), preset) << int(i) << QString(preset);
      }
    }
  }

  void realPausesAreKeptWhole() {
    QFETCH(int, shape);
    QFETCH(QString, preset);
    const timeshapes::TrueShape s = timeshapes::TrueShapes()[std::size_t(shape)];
    const QString input = MadeOnce(dir_, QString::fromStdString(s.file), s.args);
    QVERIFY(!input.isEmpty());
    const double length = ReadMediaFacts(input).duration;
    QVERIFY2(qAbs(length - s.seconds) < 0.1, qPrintable(QString("the fixture lasts %1 s").arg(length)));
    const QString output = dir_.filePath("out" + Extension(preset));
    const engine::ConversionResult r = ConvertBounded(input, PresetOutput(preset, output));
    QVERIFY2(r.finished, r.error.c_str());
    QVERIFY2(r.warning.empty(), r.warning.c_str());
    const double converted = ReadMediaFacts(output).duration;
    QVERIFY2(qAbs(converted - length) <= 0.045, qPrintable(QString("%1 s of %2 s").arg(converted).arg(length)));
  }
};

QTEST_GUILESS_MAIN(TestRealPauses)
#include "tst_real_pauses.moc"
