// The shape of converted pictures: turned upright by their display matrix, odd lines cut
// where the encoder needs even sizes and kept where it takes them, never resampled for a line.
#include <QTemporaryDir>
#include <QtTest>

#include "ConvertFile.h"
#include "DisplayMatrixFixture.h"
#include "FramePixels.h"
#include "MediaFacts.h"
#include "OutputOptionsFixture.h"
#include "engine/conversion/TaskConversion.h"
#include "engine/media/DisplayRotation.h"
#include "engine/media/PictureGeometry.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/log.h>
}

using namespace engine;

namespace {

// Which corner of the picture holds the red mark: "TL", "TR", "BL", "BR" or "" (none or several).
QString RedCorner(const Picture& p) {
  // Samples one point per corner, an eighth of the size in from each edge, and calls it red when
  // the first channel is above 150 and the other two below 100. For 320x180, dx = 40 and dy = 22,
  // so the TL sample (40, 22) falls inside the 80x60 red box. A second red corner turns `found`
  // into "several", which is returned as an empty string.
  QString found;
  const int dx = p.width / 8, dy = p.height / 8;
  const struct {
    const char* name;
    int x, y;
  } corners[] = {{"TL", dx, dy},
                 {"TR", p.width - 1 - dx, dy},
                 {"BL", dx, p.height - 1 - dy},
                 {"BR", p.width - 1 - dx, p.height - 1 - dy}};
  for (const auto& c : corners) {
    const uint8_t* rgb = p.at(c.x, c.y);
    if (rgb[0] > 150 && rgb[1] < 100 && rgb[2] < 100) found = found.isEmpty() ? c.name : "several";
  }
  return found == "several" ? QString() : found;
}

// av_display_rotation_set takes the angle counterclockwise; with `mirror` the rotated matrix is
// then flipped horizontally, so each mirrored row is a turn followed by a mirror.
std::array<int32_t, 9> Matrix(double degrees, bool mirror = false) {
  std::array<int32_t, 9> m{};
  av_display_rotation_set(m.data(), degrees);
  if (mirror) av_display_matrix_flip(m.data(), 1, 0);
  return m;
}

}  // namespace

class TestPictureGeometry : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString corner_;  // 320x180, gray with a red top-left corner
  QString odd_;     // 333x199, checkered in 4-pixel squares

  QString Path(const QString& name) const { return dir_.filePath(name); }

 private slots:
  // The two sources are made once and shared by every test. The red box's size and place match
  // RedCorner's top-left sample, and the 333x199 source is stored with mpeg4, which takes odd
  // sizes.
  void initTestCase() {
    // Only errors are logged while the sources are made and converted.
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(dir_.isValid());
    corner_ = Path("corner.mp4");
    odd_ = Path("odd.avi");
    QString error;
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i",
                                     "color=gray:size=320x180:rate=25:duration=0.4,"
                                     "drawbox=x=0:y=0:w=80:h=60:color=red:t=fill",
                                     "-f", "lavfi", "-i", "sine=duration=0.4", "-pix_fmt", "yuv420p", "-c:v", "mpeg4",
                                     "-q:v", "2", corner_},
                                    &error),
             qPrintable(error));
    // The luma alternates between 40 and 210 in 4-pixel squares, and neutral chroma keeps it gray.
    // Quantizer 1 keeps the stored pixels close to the pattern, so crop and scale can be told
    // apart later.
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i",
                                     "nullsrc=size=333x199:rate=25:duration=0.4,"
                                     "geq=lum='if(mod(floor(X/4)+floor(Y/4),2),40,210)':cb=128:cr=128",
                                     "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "1", odd_},
                                    &error),
             qPrintable(error));
  }

  // The angle and the filters as the ffmpeg tool reads a display matrix, mirrored ones included.
  void readsTheDisplayMatrix_data() {
    QTest::addColumn<double>("degrees");  // as av_display_rotation_set takes them
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<double>("clockwise");
    QTest::addColumn<QString>("filters");
    QTest::addColumn<bool>("swaps");
    QTest::newRow("upright") << 0.0 << false << 0.0 << "" << false;
    QTest::newRow("quarter turn") << 90.0 << false << 90.0 << "transpose=clock" << true;
    QTest::newRow("half turn") << 180.0 << false << 180.0 << "hflip,vflip" << false;
    QTest::newRow("three quarters") << -90.0 << false << 270.0 << "transpose=cclock" << true;
    // A mirror changes the angle read by a half turn for 0 and 180, and turns a quarter turn into
    // a transpose that also flips.
    QTest::newRow("mirrored") << 0.0 << true << 180.0 << "hflip" << false;
    QTest::newRow("mirrored quarter turn") << 90.0 << true << 90.0 << "transpose=cclock_flip" << true;
    QTest::newRow("mirrored three quarters") << -90.0 << true << 270.0 << "transpose=clock_flip" << true;
    QTest::newRow("mirrored half turn") << 180.0 << true << 0.0 << "vflip" << false;
    // An angle that is no quarter turn becomes a rotate filter in radians and never swaps the
    // sides.
    QTest::newRow("odd angle") << 30.0 << false << 30.0 << "rotate=30.000000*PI/180" << false;
  }
  void readsTheDisplayMatrix() {
    QFETCH(double, degrees);
    QFETCH(bool, mirror);
    QFETCH(double, clockwise);
    QFETCH(QString, filters);
    QFETCH(bool, swaps);
    const auto m = Matrix(degrees, mirror);
    // The rows expect the clockwise angle in [0, 360), so -90 set reads back as 270.
    QCOMPARE(DisplayRotation(m.data()), clockwise);
    const UprightTurn turn = UprightFilters(m.data());
    QCOMPARE(QString::fromStdString(turn.filters), filters);
    QCOMPARE(turn.swapsSides, swaps);
  }

  void noMatrixMeansUpright() {
    QCOMPARE(DisplayRotation(nullptr), 0.0);
    QVERIFY(UprightFilters(nullptr).filters.empty());
    const std::array<int32_t, 9> zero{};  // no scale: no angle can be read
    // A matrix of all zeros gives 0, not an undefined angle.
    QCOMPARE(DisplayRotation(zero.data()), 0.0);
  }

  // A phone video is converted upright as the ffmpeg tool converts it: the picture turned, no
  // display matrix in the output, and the row's frame size applied to the upright picture.
  void phoneVideoComesOutUpright_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<bool>("mirror");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("frameSize");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("corner");  // where the stored top-left corner is shown
    // A quarter turn swaps 320x180 to 180x320 and moves the stored top-left mark to the top right;
    // a half turn moves it to the bottom right.
    QTest::newRow("90, own size") << 90.0 << false << "mp4"
                                  << "" << 180 << 320 << "TR";
    QTest::newRow("180, own size") << 180.0 << false << "mp4"
                                   << "" << 320 << 180 << "BR";
    QTest::newRow("270, own size") << -90.0 << false << "avi"
                                   << "" << 180 << 320 << "BL";
    // The frame size is written with an asterisk and taken as the size of the turned picture, so
    // it is given in portrait numbers.
    QTest::newRow("90, frame size of the row") << 90.0 << false << "mp4"
                                               << "144*256" << 144 << 256 << "TR";
    QTest::newRow("270, frame size of the row") << -90.0 << false << "wmv"
                                                << "240*320" << 240 << 320 << "BL";
    // Mirroring after the quarter turn brings the mark back to the top left.
    QTest::newRow("90 mirrored (front camera)") << 90.0 << true << "mp4"
                                                << "" << 180 << 320 << "TL";
  }
  void phoneVideoComesOutUpright() {
    QFETCH(double, degrees);
    QFETCH(bool, mirror);
    QFETCH(QString, container);
    QFETCH(QString, frameSize);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, corner);
    // The name depends only on the angle and the mirror, so rows that share a matrix reuse one
    // copy; -90 gives "phone-90.mp4".
    const QString input = Path(QString("phone%1%2.mp4").arg(degrees).arg(mirror ? "m" : ""));
    if (!QFile::exists(input)) {
      const QString error = CopyWithDisplayMatrix(corner_, input, degrees, mirror);
      QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Without a display matrix in the copy, the upright checks below would pass without turning
    // anything.
    QVERIFY(FirstPicture(input).hasDisplayMatrix);
    TOutputOptions out = Output(Path(QString("upright%1.%2").arg(QTest::currentDataTag()).arg(container)));
    out.FrameSize = frameSize.toStdString();
    // The comma operator sets both the codec and its preset on the mp4 rows.
    if (container == "mp4") out.VideoCodec = "libx264", out.VideoPreset = "libx264-default";
    if (container == "wmv") out.VideoCodec = "wmv2";
    // The live preview shows what is written: upright too.
    ConversionControl control;
    Picture preview;
    // Previews are asked for only until the first one has been kept, so `preview` holds the first
    // picture sent.
    control.wantPreview = [&preview] { return preview.bytes.empty(); };
    // The bytes are marked RGB24 so that RedCorner reads them as red, green and blue.
    control.preview = [&preview](int w, int h, std::vector<uint8_t> rgb) {
      preview.width = w;
      preview.height = h;
      preview.format = AV_PIX_FMT_RGB24;
      preview.bytes = std::move(rgb);
    };
    const ConversionResult r = ConvertFile(input, out, control);
    QVERIFY2(r.finished, r.error.c_str());
    const Picture p = FirstPicture(QString::fromStdString(out.FileName));
    QCOMPARE(p.width, width);
    QCOMPARE(p.height, height);
    QVERIFY(!p.hasDisplayMatrix);
    QCOMPARE(RedCorner(p), corner);
    QVERIFY(!preview.bytes.empty());
    // The preview may have a size of its own, so only its orientation and its mark are compared
    // with the written picture.
    QCOMPARE(preview.width > preview.height, width > height);
    QCOMPARE(RedCorner(preview), corner);
  }

  // The steps agree with this FFmpeg's encoders: each one that is given a step refuses a size
  // off it (the WMV encoders take an odd height but store it a line short), and every other
  // one takes odd sizes.
  void encoderSizeStepsMatchTheEncoders_data() {
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<int>("stepWidth");
    QTest::addColumn<int>("stepHeight");
    QTest::addColumn<bool>("refusesOddWidth");
    QTest::addColumn<bool>("refusesOddHeight");
    QTest::newRow("x264") << "libx264" << 2 << 2 << true << true;
    QTest::newRow("xvid") << "libxvid" << 2 << 2 << true << true;
    // Both WMV rows refuse an odd width but open with an odd height, while their step stays 2.
    QTest::newRow("wmv2") << "wmv2" << 2 << 2 << true << false;
    QTest::newRow("wmv1") << "wmv1" << 2 << 2 << true << false;
    QTest::newRow("h263+") << "h263p" << 4 << 4 << true << true;
    QTest::newRow("mpeg4") << "mpeg4" << 1 << 1 << false << false;
    QTest::newRow("msmpeg4") << "msmpeg4" << 1 << 1 << false << false;
    QTest::newRow("msmpeg4v2") << "msmpeg4v2" << 1 << 1 << false << false;
    QTest::newRow("flv") << "flv" << 1 << 1 << false << false;
    QTest::newRow("mpeg1video") << "mpeg1video" << 1 << 1 << false << false;
    QTest::newRow("mpeg2video") << "mpeg2video" << 1 << 1 << false << false;
  }
  void encoderSizeStepsMatchTheEncoders() {
    QFETCH(QString, encoder);
    QFETCH(int, stepWidth);
    QFETCH(int, stepHeight);
    QFETCH(bool, refusesOddWidth);
    QFETCH(bool, refusesOddHeight);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.toLatin1().constData());
    // An encoder this FFmpeg was built without skips the row instead of failing it.
    if (!codec) QSKIP("encoder not in this FFmpeg");
    const SizeStep step = EncoderSizeStep(codec, AV_PIX_FMT_YUV420P);
    QCOMPARE(step.width, stepWidth);
    QCOMPARE(step.height, stepHeight);
    // Allocates a context for the size, tries to open it and frees it whatever the result, so each
    // size is tried on a fresh context.
    const auto opens = [codec](int w, int h) {
      AVCodecContext* c = avcodec_alloc_context3(codec);
      c->width = w;
      c->height = h;
      c->pix_fmt = AV_PIX_FMT_YUV420P;
      c->time_base = AVRational{1, 25};
      c->framerate = AVRational{25, 1};
      const bool ok = avcodec_open2(c, codec, nullptr) >= 0;
      avcodec_free_context(&c);
      return ok;
    };
    // Refused opens log errors; silencing them keeps the output readable, and the level is put
    // back right after.
    av_log_set_level(AV_LOG_QUIET);
    const int w = 8 * 4 * 9, h = 8 * 4 * 6;  // 288x192, a multiple of every step
    // The stepped size must open, or the refusals below would say nothing about odd sizes.
    const bool stepped = opens(w, h);
    // Width and height are made odd one at a time, here 289x192 and 288x193.
    const bool oddWidth = opens(w + 1, h), oddHeight = opens(w, h + 1);
    av_log_set_level(AV_LOG_ERROR);
    QVERIFY(stepped);
    QCOMPARE(!oddWidth, refusesOddWidth);
    QCOMPARE(!oddHeight, refusesOddHeight);
  }

  void fitsByCroppingOrScaling_data() {
    QTest::addColumn<int>("inW");
    QTest::addColumn<int>("inH");
    QTest::addColumn<int>("outW");
    QTest::addColumn<int>("outH");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("filter");
    QTest::newRow("same size") << 720 << 405 << 720 << 405 << 1 << "";
    // The picture is cut only where the step explains the lost lines: 405 rounded down to a step
    // of 2 is 404. The crop starts at 0:0, so the top-left pixels keep their places.
    QTest::newRow("odd line cut") << 720 << 405 << 720 << 404 << 2 << "crop=720:404:0:0";
    QTest::newRow("odd column and line cut") << 333 << 199 << 332 << 198 << 2 << "crop=332:198:0:0";
    // With a step of 4, 723 and 407 each lose 3, giving 720x404.
    QTest::newRow("three lines cut for a step of 4") << 723 << 407 << 720 << 404 << 4 << "crop=720:404:0:0";
    QTest::newRow("another size is scaled") << 720 << 405 << 640 << 360 << 2 << "scale=640:360:flags=bicubic";
    // Without a step the same one-line loss cannot come from rounding, so it is scaled.
    QTest::newRow("one line less without a step is scaled")
        << 720 << 405 << 720 << 404 << 1 << "scale=720:404:flags=bicubic";
    // Rounding 1x1 down to a step of 2 would leave nothing, so it is scaled up to 2x2.
    QTest::newRow("a picture smaller than a step grows") << 1 << 1 << 2 << 2 << 2 << "scale=2:2:flags=bicubic";
  }
  void fitsByCroppingOrScaling() {
    QFETCH(int, inW);
    QFETCH(int, inH);
    QFETCH(int, outW);
    QFETCH(int, outH);
    QFETCH(int, step);
    QFETCH(QString, filter);
    // The row's one step is given to both sides.
    QCOMPARE(QString::fromStdString(FitFilter(inW, inH, outW, outH, SizeStep{step, step})), filter);
  }

  // With no frame size set, an odd source keeps its size where the encoder takes it and loses
  // its last line or column where it does not: cut, not resampled, so the pixels stay in place.
  void oddSourceIsCutNotScaled_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Each encoder with a step of 2 drops the odd last column and line: 333x199 becomes 332x198.
    QTest::newRow("x264 needs even sizes") << "odd.mp4"
                                           << "libx264" << 332 << 198;
    QTest::newRow("xvid needs even sizes") << "oddxvid.avi"
                                           << "libxvid" << 332 << 198;
    QTest::newRow("wmv2 needs even sizes") << "odd.wmv"
                                           << "wmv2" << 332 << 198;
    // An empty encoder leaves the codec to the container's default.
    QTest::newRow("flv takes odd sizes") << "odd.flv"
                                         << "" << 333 << 199;
    QTest::newRow("mpeg4 takes odd sizes") << "odd4.avi"
                                           << "mpeg4" << 333 << 199;
  }
  void oddSourceIsCutNotScaled() {
    QFETCH(QString, name);
    QFETCH(QString, encoder);
    QFETCH(int, width);
    QFETCH(int, height);
    TOutputOptions out = Output(Path(name));
    out.VideoCodec = encoder.toStdString();
    if (encoder == "libx264") out.VideoPreset = "libx264-default";
    // A high bitrate keeps the coding loss small, so the differences below measure the geometry
    // more than the encoder.
    out.VideoBitrate = 4000000;
    const ConversionResult r = ConvertFile(odd_, out);
    QVERIFY2(r.finished, r.error.c_str());
    const MediaFacts facts = ReadMediaFacts(QString::fromStdString(out.FileName));
    QCOMPARE(facts.width, width);
    QCOMPARE(facts.height, height);
    // The output matches the source's top-left part far better than the source scaled down.
    const Picture converted = FirstPicture(QString::fromStdString(out.FileName), AV_PIX_FMT_GRAY8);
    const Picture source = FirstPicture(odd_, AV_PIX_FMT_GRAY8);
    // The source resampled to the output size is what a scaled conversion would have written.
    const Picture scaled = FirstPicture(odd_, AV_PIX_FMT_GRAY8, width, height);
    const double toCrop = MeanDifference(converted, source), toScale = MeanDifference(converted, scaled);
    // A mean difference under 8 of 255 counts as the same pixels.
    QVERIFY2(toCrop < 8, qPrintable(QString("%1 against the source").arg(toCrop)));
    // When the size is kept, `scaled` is the source itself, so the two differences would be equal
    // and the ratio check is skipped.
    if (width != 333 || height != 199)
      QVERIFY2(toCrop * 2 < toScale, qPrintable(QString("%1 / %2").arg(toCrop).arg(toScale)));
  }
};

// The test runs on a core application, with no window system needed.
QTEST_GUILESS_MAIN(TestPictureGeometry)
#include "tst_picture_geometry.moc"
