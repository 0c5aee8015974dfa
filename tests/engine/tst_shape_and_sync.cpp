// The picture's shape and the sound's place beside it through real conversions: the display
// shape of inputs that state it only in the container or not at all, pictures fitted into
// outputs that cannot hold their shape, sound and picture together through any change of frame
// rate, and sound that starts late kept late in an AVI.
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "ConvertFile.h"
#include "DisplayMatrixFixture.h"
#include "FramePixels.h"
#include "MediaFacts.h"
#include "OutputOptionsFixture.h"
#include "PictureShapeSources.h"
#include "SoundPictureMarks.h"
#include "engine/conversion/TaskConversion.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/parseutils.h>
}

using namespace engine;

namespace {

QStringList Args(const std::vector<std::string>& args) {
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  return list;
}

double Aspect(const MediaFacts& f) { return f.displayAspect.den > 0 ? av_q2d(f.displayAspect) : 0; }

QString Millis(const std::vector<double>& offsets) {
  QStringList parts;
  for (double o : offsets) parts << QString::number(o * 1000, 'f', 1);
  return parts.join(' ');
}

// The picture alone written as `target` names it: "PAL DVD", "NTSC SVCD", "PAL VCD" (a disc
// preset's entry values), "FLV", "FLV H.264", "MP4" (MPEG-4 video) or "MPEG-2", followed by
// "own size" or a frame size such as "320x240".
TOutputOptions PictureOnly(const QString& target, const QString& base) {
  TOutputOptions o = Output(base);
  o.DisableAudio = true;
  if (target.contains("DVD") || target.contains("VCD")) {
    o.FileName += ".mpg";
    o.TargetType = target.contains("SVCD") ? ttSVCD : target.contains("VCD") ? ttVCD : ttDVD;
    o.NormType = target.startsWith("NTSC") ? ntNTSC : ntPAL;
    o.VideoBitrate = -1000;
    return o;
  }
  o.FileName += target.startsWith("MP4") ? ".mp4" : target.startsWith("MPEG-2") ? ".mpg" : ".flv";
  if (target.startsWith("MP4")) o.VideoCodec = "mpeg4";
  if (target.startsWith("MPEG-2")) o.VideoCodec = "mpeg2video";
  if (target.contains("H.264")) o.VideoCodec = "libx264", o.VideoPreset = "libx264-default";
  const QString size = target.section(' ', -1);
  if (size.contains('x')) o.FrameSize = QString(size).replace('x', '*').toStdString();
  return o;
}

}  // namespace

class TestShapeAndSync : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString Path(const QString& name) const { return dir_.filePath(name); }

  void MakeFixture(const std::vector<std::string>& args, const QString& path) {
    if (QFile::exists(path)) return;  // made for an earlier row
    QString error;
    QVERIFY2(testsupport::RunFfmpeg(Args(args) << path, &error), qPrintable(error));
  }

  void Convert(const QString& input, const TOutputOptions& out) {
    const ConversionResult r = ConvertFile(input, out);
    QVERIFY2(r.finished, r.error.c_str());
  }

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(dir_.isValid());
  }

  // The shape shown is the shape of the input, wherever the input states it, through a resize,
  // a disc standard's fixed size and a copy at the same size.
  void displayShapeIsKept_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("target");
    const std::vector<picture_shape::Source> sources = picture_shape::Sources();
    for (int i = 0; i < int(sources.size()); ++i) {
      for (const char* target : {"320x240 MP4", "same size MKV", "PAL DVD"}) {
        QTest::addRow("%s to %s", sources[size_t(i)].name, target) << i << QString(target);
      }
    }
    QTest::addRow("VP9 WebM to PAL SVCD") << 1 << QString("PAL SVCD");
  }

  void displayShapeIsKept() {
    QFETCH(int, source);
    QFETCH(QString, target);
    const picture_shape::Source s = picture_shape::Sources()[size_t(source)];
    const QString input = Path(s.file);
    MakeFixture(s.args, input);
    QVERIFY2(qAbs(Aspect(ReadMediaFacts(input)) - s.displayAspect) < 0.01, "the fixture states its shape");

    TOutputOptions o = Output(Path("shape_out"));
    if (target == "320x240 MP4") {
      o.FileName += ".mp4";
      o.VideoCodec = "mpeg4";
      o.FrameSize = "320*240";
    } else if (target == "same size MKV") {
      o.FileName += ".mkv";
      o.VideoCodec = "mpeg4";
    } else {
      o.FileName += ".mpg";
      o.TargetType = target == "PAL DVD" ? ttDVD : ttSVCD;
      o.NormType = ntPAL;
      o.VideoBitrate = -1000;
    }
    Convert(input, o);
    const MediaFacts out = ReadMediaFacts(QString::fromStdString(o.FileName));
    QVERIFY2(qAbs(Aspect(out) - s.displayAspect) < 0.01,
             qPrintable(QString("shown %1, source %2").arg(Aspect(out)).arg(s.displayAspect)));
  }

  // A picture that states no pixel shape is shown square, and is converted so; an output that
  // cannot state a pixel shape (Sorenson video in FLV) gets square pixels, scaled to the display
  // shape at the source's own size and fitted inside black borders at a fixed size; a disc gets
  // 4:3 or 16:9, the nearest to the picture, with borders where the picture has another shape.
  // Whatever the borders, the picture inside them keeps its shape.
  void pictureKeepsItsShapeInAnyOutput_data() {
    QTest::addColumn<QString>("source");  // a file of picture_shape::FittingSources(), or "rotated"
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("borders");  // "none", "top and bottom", "sides"
    QTest::addColumn<QString>("aspect");   // the display shape set for the output; empty: the source's
    const auto row = [](const char* source, const char* target, int w, int h, const char* borders,
                        const char* aspect = "") {
      QTest::addRow("%s to %s%s%s", source, target, *aspect ? " set to " : "", aspect)
          << source << target << w << h << borders << aspect;
    };
    row("unstated.mp4", "PAL DVD", 720, 576, "none");
    row("unstated.mp4", "NTSC DVD", 720, 480, "none");
    row("unstated.mp4", "PAL SVCD", 480, 576, "none");
    row("unstated.mp4", "MP4 320x240", 320, 240, "none");
    row("unstated.mp4", "FLV 320x240", 320, 240, "top and bottom");
    row("unstated.avi", "PAL DVD", 720, 576, "none");
    row("unstated.avi", "NTSC DVD", 720, 480, "none");
    row("unstated.avi", "PAL VCD", 352, 288, "none");
    row("anamorphic.ts", "FLV own size", 854, 480, "none");
    row("anamorphic.ts", "FLV 320x240", 320, 240, "top and bottom");
    row("anamorphic.mkv", "FLV own size", 1024, 576, "none");
    row("anamorphic.mkv", "FLV 320x240", 320, 240, "top and bottom");
    row("anamorphic.mkv", "FLV H.264 own size", 720, 576, "none");  // H.264 states the shape itself
    row("portrait.mp4", "PAL DVD", 720, 576, "sides");
    row("portrait.mp4", "NTSC DVD", 720, 480, "sides");
    row("portrait.mp4", "PAL SVCD", 480, 576, "sides");
    row("portrait.mp4", "PAL VCD", 352, 288, "sides");
    row("portrait.mp4", "FLV own size", 720, 1280, "none");
    row("rotated", "PAL DVD", 720, 576, "sides");
    row("rotated", "FLV 320x240", 320, 240, "sides");
    row("scope.mp4", "PAL DVD", 720, 576, "top and bottom");
    row("scope.mp4", "NTSC DVD", 720, 480, "top and bottom");
    row("scope.mp4", "FLV own size", 852, 360, "none");
    // MPEG-2 video names 4:3, 16:9, 2.21:1 or square pixels.
    row("portrait.mp4", "MPEG-2 640x480", 640, 480, "sides");
    row("scope.mp4", "MPEG-2 720x576", 720, 576, "top and bottom");
    row("anamorphic.mkv", "MPEG-2 640x480", 640, 480, "none");
    // The aspect list's shape is the picture's: stretched to it, then fitted like any other.
    row("unstated.avi", "FLV 320x240", 320, 240, "top and bottom", "16:9");
    row("unstated.avi", "FLV own size", 426, 240, "none", "16:9");
    row("unstated.mp4", "PAL DVD", 720, 576, "top and bottom", "47:20");
    row("unstated.avi", "MP4 320x240", 320, 240, "none", "16:9");
  }

  void pictureKeepsItsShapeInAnyOutput() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, borders);
    QFETCH(QString, aspect);
    QString input;
    double shape = 0;
    for (const picture_shape::Source& s : picture_shape::FittingSources()) {
      if (source == s.file || (source == "rotated" && QString(s.file) == "unstated.mp4")) {
        input = Path(s.file);
        MakeFixture(s.args, input);
        shape = s.displayAspect;
      }
    }
    if (source == "rotated") {
      // The 1280x720 recording that states no pixel shape, filmed upright: shown 9:16.
      const QString rotated = Path("rotated.mp4");
      if (!QFile::exists(rotated)) {
        const QString error = CopyWithDisplayMatrix(input, rotated, 90);
        QVERIFY2(error.isEmpty(), qPrintable(error));
      }
      input = rotated;
      shape = 1 / shape;
    }
    QVERIFY2(!input.isEmpty(), "a fixture of the table");

    TOutputOptions o = PictureOnly(target, Path("fit_out"));
    const bool disc = o.TargetType != ttIgnore;
    o.FrameAspectRatio = aspect.toStdString();
    if (!aspect.isEmpty()) shape = aspect.section(':', 0, 0).toDouble() / aspect.section(':', 1, 1).toDouble();
    Convert(input, o);

    const QString output = QString::fromStdString(o.FileName);
    const MediaFacts facts = ReadMediaFacts(output);
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    // The frame: square pixels in FLV unless its codec states the shape; 4:3 or 16:9 on a disc,
    // as near as MPEG-1's pixel shapes come on a VCD.
    const double frame = Aspect(facts);
    if (target.startsWith("FLV") && !target.contains("H.264"))
      QVERIFY2(qAbs(frame - double(width) / height) < 0.005, qPrintable(QString::number(frame)));
    if (disc) {
      const double tolerance = target.contains("SVCD") || !target.contains("VCD") ? 0.01 : 0.05;
      QVERIFY2(qAbs(frame - 4.0 / 3) < tolerance || qAbs(frame - 16.0 / 9) < tolerance,
               qPrintable(QString::number(frame)));
    }
    if (target.startsWith("MPEG-2")) {
      QVERIFY2(qAbs(frame - 4.0 / 3) < 0.01 || qAbs(frame - 16.0 / 9) < 0.01 || qAbs(frame - 2.21) < 0.01 ||
                   qAbs(frame - double(width) / height) < 0.01,
               qPrintable(QString::number(frame)));
    }

    // The picture between the borders, black where they are expected and gray inside.
    const Picture p = FirstPicture(output, AV_PIX_FMT_GRAY8);
    QCOMPARE(p.width, width);
    const PictureBox box = BrightBox(p);
    QVERIFY2(box.left >= 0 && box.top >= 0, "a picture inside the frame");
    const bool bars = borders == "top and bottom", pillars = borders == "sides";
    QVERIFY2((box.top > 2) == bars && (box.bottom < height - 3) == bars,
             qPrintable(QString("lines %1 to %2 of %3").arg(box.top).arg(box.bottom).arg(height)));
    QVERIFY2((box.left > 2) == pillars && (box.right < width - 3) == pillars,
             qPrintable(QString("columns %1 to %2 of %3").arg(box.left).arg(box.right).arg(width)));
    QVERIFY2(qAbs(box.top - (height - 1 - box.bottom)) <= 2 && qAbs(box.left - (width - 1 - box.right)) <= 2,
             "centred between the borders");
    if (bars) QVERIFY(*p.at(width / 2, box.top / 2) < 40 && *p.at(width / 2, (box.bottom + height) / 2) < 40);
    if (pillars) QVERIFY(*p.at(box.left / 2, height / 2) < 40 && *p.at((box.right + width) / 2, height / 2) < 40);
    const double pixel = frame * height / width;
    const double shown = pixel * box.width() / box.height();
    const double tolerance = target.contains("VCD") && !target.contains("SVCD") ? 0.03 : 0.012;
    QVERIFY2(qAbs(shown / shape - 1) < tolerance, qPrintable(QString("shown %1, source %2").arg(shown).arg(shape)));
  }

  // A picture that changes its size partway (joined broadcast recordings) keeps the frame the
  // output began with: the later, square picture is fitted into it between borders, not
  // stretched to the first one's shape.
  void laterPictureOfAnotherShapeIsFittedIntoTheFrame_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("PAL DVD") << "PAL DVD" << 720 << 576;
    QTest::newRow("FLV own size") << "FLV own size" << 640 << 360;
  }

  void laterPictureOfAnotherShapeIsFittedIntoTheFrame() {
    QFETCH(QString, target);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString input = Path("joined.ts");
    if (!QFile::exists(input)) {
      // Two transport streams joined byte by byte, the second's times following the first's.
      const QString wide = Path("joined_wide.ts"), square = Path("joined_square.ts");
      MakeFixture({"-f", "lavfi", "-i", "color=c=gray:size=640x360:rate=25:duration=1", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p"},
                  wide);
      MakeFixture({"-f", "lavfi", "-i", "color=c=gray:size=480x480:rate=25:duration=0.6", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", "-output_ts_offset", "1.08"},
                  square);
      QFile out(input), first(wide), second(square);
      QVERIFY(out.open(QIODevice::WriteOnly) && first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
      QVERIFY(out.write(first.readAll()) > 0 && out.write(second.readAll()) > 0);
    }
    const TOutputOptions o = PictureOnly(target, Path("joined_out"));
    Convert(input, o);
    const QString output = QString::fromStdString(o.FileName);
    const MediaFacts facts = ReadMediaFacts(output);
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    QVERIFY2(qAbs(Aspect(facts) - 16.0 / 9) < 0.01, qPrintable(QString::number(Aspect(facts))));
    const Picture first = ReadPicture(output, WhichPicture::First, AV_PIX_FMT_GRAY8);
    const Picture last = ReadPicture(output, WhichPicture::Last, AV_PIX_FMT_GRAY8);
    const PictureBox whole = BrightBox(first), square = BrightBox(last);
    QCOMPARE(whole.width(), width);
    const double pixel = Aspect(facts) * height / width;
    const double shown = pixel * square.width() / square.height();
    QVERIFY2(square.left > 2 && qAbs(shown - 1) < 0.02,
             qPrintable(QString("columns %1 to %2, shown %3").arg(square.left).arg(square.right).arg(shown)));
  }

  // Flash and beep together each second stay together when the frame rate changes, for steady
  // and varying source rates, into containers that store each frame's time and those that
  // do not.
  void soundStaysWithThePicture_data() {
    QTest::addColumn<QString>("sourceRate");
    QTest::addColumn<bool>("varying");
    QTest::addColumn<QString>("outputRate");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("sourceExtension");
    QTest::addRow("30 to 25, MP4") << "30" << false << "25"
                                   << ".mp4"
                                   << "mpeg4"
                                   << "libmp3lame"
                                   << "320*240"
                                   << ".mp4";
    QTest::addRow("29.97 to 25, MP4") << "30000/1001" << false << "25"
                                      << ".mp4"
                                      << "mpeg4"
                                      << "libmp3lame"
                                      << "320*240"
                                      << ".mp4";
    QTest::addRow("60 to 25, AVI") << "60" << false << "25"
                                   << ".avi"
                                   << "mpeg4"
                                   << "libmp3lame"
                                   << ""
                                   << ".mp4";
    QTest::addRow("60 to 30, MPEG") << "60" << false << "30"
                                    << ".mpg"
                                    << "mpeg1video"
                                    << "mp2"
                                    << ""
                                    << ".mp4";
    QTest::addRow("varying to 25, MP4") << "30" << true << "25"
                                        << ".mp4"
                                        << "mpeg4"
                                        << "aac"
                                        << "320*240"
                                        << ".mp4";
    QTest::addRow("varying to 25, MKV") << "30" << true << "25"
                                        << ".mkv"
                                        << "mpeg4"
                                        << "aac"
                                        << ""
                                        << ".mp4";
    QTest::addRow("30 to 12, 3GP") << "30" << false << "12"
                                   << ".3gp"
                                   << "h263"
                                   << "aac"
                                   << "176*144"
                                   << ".mp4";
    QTest::addRow("varying to 12, WMV") << "30" << true << "12"
                                        << ".wmv"
                                        << "wmv2"
                                        << "wmav2"
                                        << "176*144"
                                        << ".mp4";
    // A varying rate written to AVI leaves index entries of no size where frames were dropped.
    QTest::addRow("varying AVI to 25, MP4") << "30" << true << "25"
                                            << ".mp4"
                                            << "mpeg4"
                                            << "aac"
                                            << "320*240"
                                            << ".avi";
  }

  void soundStaysWithThePicture() {
    QFETCH(QString, sourceRate);
    QFETCH(bool, varying);
    QFETCH(QString, outputRate);
    QFETCH(QString, extension);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, size);
    QFETCH(QString, sourceExtension);
    const QString input = Path(QString("flash_%1%2%3")
                                   .arg(QString(sourceRate).replace('/', '_'))
                                   .arg(varying ? "_varying" : "")
                                   .arg(sourceExtension));
    MakeFixture(sound_picture::FlashAndBeepArgs(sourceRate.toStdString(), 5, varying), input);

    TOutputOptions o = Output(Path("sync_out" + extension));
    o.VideoCodec = videoCodec.toStdString();
    o.AudioCodec = audioCodec.toStdString();
    o.FrameSize = size.toStdString();
    o.FrameRate = outputRate.toStdString();
    Convert(input, o);

    const std::vector<double> before = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(input.toStdString()));
    const std::vector<double> after = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(o.FileName));
    QCOMPARE(before.size(), size_t(4));
    QVERIFY2(after.size() == before.size(), qPrintable(Millis(after)));
    // Each flash against its own source. A flash off the output's grid moves to the nearest
    // picture of the output, at most half an output frame away: more than 20 ms at 12 fps.
    AVRational rate{};
    QVERIFY(av_parse_video_rate(&rate, outputRate.toUtf8().constData()) >= 0);
    const double tolerance = std::max(0.020, 0.5 / av_q2d(rate)) + 0.001;
    for (size_t i = 0; i < after.size(); ++i) {
      QVERIFY2(qAbs(after[i] - before[i]) <= tolerance,
               qPrintable(QString("source %1 ms, output %2 ms").arg(Millis(before), Millis(after))));
    }
  }

  // Sound that starts after the picture starts there in the output too, AVI included, whose
  // sound has no start time of its own: the gap is written as silence. A picture that starts
  // after the sound stays late as well.
  void lateStartStaysLate_data() {
    QTest::addColumn<double>("lateBy");
    QTest::addColumn<bool>("pictureLate");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addRow("sound 2 s late into AVI, MP3") << 2.0 << false << ".avi"
                                                  << "mpeg4"
                                                  << "libmp3lame";
    QTest::addRow("sound 2 s late into AVI, AC-3") << 2.0 << false << ".avi"
                                                   << "mpeg4"
                                                   << "ac3";
    QTest::addRow("sound 0.48 s late into AVI, PCM") << 0.48 << false << ".avi"
                                                     << "msmpeg4"
                                                     << "pcm_s16le";
    QTest::addRow("sound 2 s late into MP4") << 2.0 << false << ".mp4"
                                             << "mpeg4"
                                             << "aac";
    QTest::addRow("sound 2 s late into MPEG") << 2.0 << false << ".mpg"
                                              << "mpeg1video"
                                              << "mp2";
    QTest::addRow("picture 1 s late into AVI, MP3") << 1.0 << true << ".avi"
                                                    << "mpeg4"
                                                    << "libmp3lame";
  }

  void lateStartStaysLate() {
    QFETCH(double, lateBy);
    QFETCH(bool, pictureLate);
    QFETCH(QString, extension);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    const QString input = Path(QString("late_%1_%2.mkv").arg(int(lateBy * 100)).arg(pictureLate));
    MakeFixture(sound_picture::LateStartArgs(lateBy, pictureLate), input);

    TOutputOptions o = Output(Path("late_out" + extension));
    o.VideoCodec = videoCodec.toStdString();
    o.AudioCodec = audioCodec.toStdString();
    o.FrameRate = "25";
    Convert(input, o);

    const std::vector<double> before =
        sound_picture::SoundMinusPicture(sound_picture::ReadMarks(input.toStdString()), 3.0);
    const std::vector<double> after = sound_picture::SoundMinusPicture(sound_picture::ReadMarks(o.FileName), 3.0);
    QCOMPARE(before.size(), size_t(1));
    QVERIFY2(after.size() == 1 && qAbs(after[0] - before[0]) <= 0.040,
             qPrintable(QString("source %1 ms, output %2 ms").arg(Millis(before), Millis(after))));
  }
};

QTEST_GUILESS_MAIN(TestShapeAndSync)
#include "tst_shape_and_sync.moc"
