// RGB conversion of decoded pictures of ordinary odd sizes: libswscale writes only inside the
// room the converter gives it (checked with a guard region after every conversion), and every
// column of the picture arrives, the last one included.
#include <QtTest>

#include <cstring>
#include <memory>

#include "engine/media/PreviewScaler.h"
#include "engine/media/RgbConversion.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Every byte past the room the converter asked for is set to this value beforehand, so any changed
// byte there means libswscale wrote beyond the room.
constexpr uint8_t kGuardByte = 0xA5;
constexpr size_t kGuardBytes = 4096;

// A frame whose brightness rises from black at the left edge to white at the right edge, with
// neutral colour, laid out the way decoders lay out theirs.
engine::FramePtr GradientFrame(int width, int height, AVPixelFormat format) {
  engine::FramePtr frame(av_frame_alloc());
  if (!frame) return {};
  frame->width = width;
  frame->height = height;
  frame->format = format;
  // Alignment 0 lets libavutil choose its own, so linesize may exceed the width just as a
  // decoder's padded rows do, and the guard checks cover that case.
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    // Limited-range luma runs from 16 at the left to 235 at the right: at width 426, x=0 gives 16
    // and x=425 gives 16+219=235; a single column gets the midpoint 128.
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(width > 1 ? 16 + 219 * x / (width - 1) : 128);
  }
  // Rounding up keeps the last chroma row for odd sizes: height 3 in 4:2:0 gives 2 chroma rows,
  // and 4:4:4 (shift 0) keeps all 3.
  const int chromaHeight = AV_CEIL_RSHIFT(height, desc->log2_chroma_h);
  // Each plane after luma is filled with 128, neutral colour, so the output comes out gray; NV12
  // has one interleaved chroma plane, where 128 covers both U and V, and the whole linesize is
  // filled, padding included.
  for (int plane = 1; plane < 4 && frame->data[plane]; ++plane)
    for (int y = 0; y < chromaHeight; ++y)
      std::memset(frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane], 128,
                  static_cast<size_t>(std::abs(frame->linesize[plane])));
  return frame;
}

// The brightness a column of the gradient shows once converted to full-range RGB.
int ExpectedLevel(int x, int width) { return width > 1 ? 255 * x / (width - 1) : 130; }

}  // namespace

class TestRgbConversion : public QObject {
  Q_OBJECT

  static void Sizes() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("format");
    // Odd widths and heights, single-pixel pictures, a 4097-wide strip and an 18-wide column are
    // the sizes where a stride or the last column is easiest to get wrong.
    const QList<QPair<int, int>> sizes = {{426, 240},  {332, 198}, {234, 144}, {220, 124}, {2, 2},    {854, 480},
                                          {1366, 768}, {640, 360}, {3, 3},     {1, 1},     {4097, 3}, {18, 1080}};
    for (AVPixelFormat f : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_NV12}) {
      for (const auto& s : sizes) {
        QTest::addRow("%dx%d %s", s.first, s.second, av_get_pix_fmt_name(f)) << s.first << s.second << int(f);
      }
    }
  }

 private slots:
  void scalerStaysInsideItsRoom_data() { Sizes(); }
  void scalerStaysInsideItsRoom() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, format);
    engine::FramePtr frame = GradientFrame(width, height, AVPixelFormat(format));
    QVERIFY(frame);
    // The unscaled size and a few smaller ones, as the preview panels ask for.
    const QList<QSize> outputs = {QSize(width, height), QSize(std::max(1, width / 2) | 1, std::max(1, height / 3)),
                                  QSize(240, 145)};
    for (const QSize& out : outputs) {
      engine::SwsContextPtr context(sws_getContext(width, height, AVPixelFormat(format), out.width(), out.height(),
                                                   AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
      QVERIFY(context);
      // The layout gives the stride of each RGB row and the total bytes the scaler may write; a
      // stride under three bytes per pixel could not hold a row.
      const engine::RgbScratchLayout layout = engine::RgbScratchFor(out.width(), out.height());
      QVERIFY(layout.stride >= out.width() * 3);
      std::unique_ptr<uint8_t, decltype(&av_free)> buffer(static_cast<uint8_t*>(av_malloc(layout.bytes + kGuardBytes)),
                                                          &av_free);
      QVERIFY(buffer);
      // Filling the room as well as the guard makes every byte start from a known value before the
      // scaler writes.
      std::memset(buffer.get(), kGuardByte, layout.bytes + kGuardBytes);
      QVERIFY(engine::ScaleIntoScratch(context.get(), frame.get(), out.height(), buffer.get(), layout.stride));
      // The guard starts exactly at layout.bytes; the first changed guard byte is reported as how
      // many bytes were written past the room.
      const uint8_t* guard = buffer.get() + layout.bytes;
      for (size_t i = 0; i < kGuardBytes; ++i)
        QVERIFY2(
            guard[i] == kGuardByte,
            qPrintable(
                QString("written %1 bytes past the room for %2x%3").arg(i + 1).arg(out.width()).arg(out.height())));
    }
  }

  void everyColumnArrives_data() { Sizes(); }
  void everyColumnArrives() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, format);
    engine::FramePtr frame = GradientFrame(width, height, AVPixelFormat(format));
    QVERIFY(frame);
    engine::RgbConverter converter;
    std::vector<uint8_t> rgb;
    QVERIFY(converter.Convert(frame.get(), width, height, rgb));
    // The converter returns tightly packed RGB rows, three bytes per pixel with no padding, so
    // pixel (x,y) sits at (y*width+x)*3.
    QCOMPARE(rgb.size(), size_t(width) * height * 3);
    for (int y : {0, height / 2, height - 1}) {
      // Besides the first, middle and last columns, a column six from the right shows whether the
      // right edge is lost or stretched; at width 1 all four positions are column 0.
      for (int x : {0, width / 2, std::max(0, width - 6), width - 1}) {
        const uint8_t* px = rgb.data() + (size_t(y) * width + x) * 3;
        // With neutral chroma all three channels match the gray level, so each one is held to the
        // same expected value within 4.
        for (int c = 0; c < 3; ++c)
          QVERIFY2(std::abs(px[c] - ExpectedLevel(x, width)) <= 4,
                   qPrintable(QString("pixel %1,%2 channel %3 is %4, expected about %5")
                                  .arg(x)
                                  .arg(y)
                                  .arg(c)
                                  .arg(px[c])
                                  .arg(ExpectedLevel(x, width))));
      }
    }
  }

  void livePreviewKeepsTheRightEdge_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("fits unscaled 426x240") << 426 << 240;
    QTest::newRow("fits unscaled 234x144") << 234 << 144;
    QTest::newRow("854x480 scaled down") << 854 << 480;
    QTest::newRow("1366x768 scaled down") << 1366 << 768;
    QTest::newRow("2x2") << 2 << 2;
  }
  void livePreviewKeepsTheRightEdge() {
    QFETCH(int, width);
    QFETCH(int, height);
    engine::FramePtr frame = GradientFrame(width, height, AV_PIX_FMT_YUV420P);
    QVERIFY(frame);
    engine::PreviewScaler scaler;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // Twice: the second conversion reuses the scaler's context and room.
    for (int round = 0; round < 2; ++round) {
      // The picture is fitted inside 480x270 and w and h report the size actually produced; sizes
      // that fit are kept unscaled.
      QVERIFY(scaler.Scale(frame.get(), 480, 270, w, h, rgb));
      QCOMPARE(rgb.size(), size_t(w) * h * 3);
      QVERIFY(w <= 480 && h <= 270);
      // The first row's last pixel must still be near white and its first near black; inputs 2 or
      // fewer wide are exempt from both checks.
      const uint8_t* lastOfFirstRow = rgb.data() + (size_t(w) - 1) * 3;
      QVERIFY2(lastOfFirstRow[0] >= 200 || width <= 2, qPrintable(QString::number(lastOfFirstRow[0])));
      QVERIFY(rgb[0] <= 60 || width <= 2);
    }
  }
};

QTEST_GUILESS_MAIN(TestRgbConversion)
#include "tst_rgb_conversion.moc"
