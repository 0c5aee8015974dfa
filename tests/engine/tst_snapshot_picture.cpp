// The snapshot the player hands out: a real file's picture, decoded and shown by the player, at
// the frame's own size in RGB with the shape of its pixels, and with the palette a GIF is drawn in.
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "DecodedPicture.h"
#include "engine/common/NotificationQueue.h"
#include "engine/player/FFPlayer.h"
#include "engine/player/SnapshotPicture.h"
#include "support/TestMedia.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 20s;  // the sanitizer builds decode slowly

// How closely the nearest palette colour of each pixel comes to the pixel, in dB.
double NearestColourPsnr(const engine::TFrameRGB& frame, const std::vector<engine::TPaletteColour>& palette) {
  double squares = 0;
  for (size_t i = 0; i + 2 < frame.Pixels.size(); i += 3) {
    int best = 3 * 256 * 256;
    for (const engine::TPaletteColour& c : palette) {
      const int dr = frame.Pixels[i] - c.Red, dg = frame.Pixels[i + 1] - c.Green, db = frame.Pixels[i + 2] - c.Blue;
      best = std::min(best, dr * dr + dg * dg + db * db);
    }
    squares += best;
  }
  const double mse = squares / static_cast<double>(frame.Pixels.size());
  return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

class TestSnapshotPicture : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_QUIET);
    qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY(dir_.isValid());
  }

  void madeFromThePictureThePlayerShows_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QString>("pixelShape");
    QTest::addColumn<QPoint>("expectedShape");
    QTest::newRow("odd size, square pixels") << QSize(332, 198) << "1/1" << QPoint(1, 1);
    QTest::newRow("odd size, wide pixels") << QSize(332, 198) << "16/11" << QPoint(16, 11);
    QTest::newRow("PAL wide") << QSize(720, 576) << "64/45" << QPoint(64, 45);
    QTest::newRow("no stated shape") << QSize(426, 240) << "0/1" << QPoint(1, 1);
  }
  void madeFromThePictureThePlayerShows() {
    QFETCH(QSize, stored);
    QFETCH(QString, pixelShape);
    QFETCH(QPoint, expectedShape);
    const QString file = dir_.filePath(QString("clip_%1x%2_%3.mp4")
                                           .arg(stored.width())
                                           .arg(stored.height())
                                           .arg(QString(pixelShape).replace('/', '_')));
    QString error;
    QVERIFY2(
        testsupport::RunFfmpeg(
            {"-f", "lavfi", "-i",
             QString("testsrc2=s=%1x%2:r=25:d=0.2,setsar=%3").arg(stored.width()).arg(stored.height()).arg(pixelShape),
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", file},
            &error),
        qPrintable(error));

    engine::NotificationQueue queue;
    auto player = std::make_unique<engine::TFFPlayer>(queue.dispatcher());
    player->OnFileOpen = [](int64_t, int, int, int& sw, int& sh) {
      sw = 240;  // the window's panel: the shown copy is smaller than the snapshot
      sh = 145;
    };
    QVERIFY(player->Open(file.toStdString(), true));
    QVERIFY(queue.RunUntil([&] { return player->CurrentPicture() != nullptr; }, kPatience));
    const std::shared_ptr<const engine::ShownPicture> shown = player->CurrentPicture();
    player.reset();  // the picture handed out outlives the player
    QVERIFY(engine::HoldsSnapshotPicture(*shown));

    const engine::TSnapshotPicture gif = engine::MakeSnapshotPicture(*shown, true);
    const engine::TFrameRGB& rgb = gif.Picture;
    QCOMPARE(QSize(rgb.Width, rgb.Height), stored);
    QCOMPARE(rgb.Pixels.size(), size_t(stored.width()) * stored.height() * 3);
    QCOMPARE(QPoint(rgb.PixelAspectNum, rgb.PixelAspectDen), expectedShape);

    // The pixels are the file's first picture, converted at its own size.
    const Picture decoded = ReadPicture(file.toStdString(), WhichPicture::First);
    QCOMPARE(QSize(decoded.width, decoded.height), stored);
    double difference = 0;
    for (int y = 0; y < rgb.Height; ++y) {
      for (int x = 0; x < rgb.Width; ++x) {
        for (int c = 0; c < 3; ++c) {
          difference += std::abs(rgb.Pixels[(size_t(y) * rgb.Width + x) * 3 + c] - decoded.at(x, y)[c]);
        }
      }
    }
    const double meanDifference = difference / static_cast<double>(rgb.Pixels.size());
    QVERIFY2(meanDifference < 3, qPrintable(QString::number(meanDifference)));

    // A colourful picture nearly fills the palette's 256 entries (palettegen repeats a colour
    // or two), each colour is in it once, and the palette serves the picture.
    QVERIFY2(gif.PaletteError.empty(), gif.PaletteError.c_str());
    QVERIFY2(gif.Palette.size() >= 240 && gif.Palette.size() <= 256, qPrintable(QString::number(gif.Palette.size())));
    std::set<int> distinct;
    for (const engine::TPaletteColour& c : gif.Palette) distinct.insert(c.Red << 16 | c.Green << 8 | c.Blue);
    QCOMPARE(distinct.size(), gif.Palette.size());
    const double psnr = NearestColourPsnr(rgb, gif.Palette);
    QVERIFY2(psnr > 28, qPrintable(QString::number(psnr)));

    // The palette is the one the writer's side would choose for the same pixels.
    std::vector<engine::TPaletteColour> again;
    std::string paletteError;
    QVERIFY2(engine::PaletteOf(rgb, again, paletteError), paletteError.c_str());
    QCOMPARE(again.size(), gif.Palette.size());
    for (size_t i = 0; i < again.size(); ++i) {
      QCOMPARE(again[i].Red << 16 | again[i].Green << 8 | again[i].Blue,
               gif.Palette[i].Red << 16 | gif.Palette[i].Green << 8 | gif.Palette[i].Blue);
    }

    // Without a GIF, no palette is made, and the picture is the same.
    const engine::TSnapshotPicture plain = engine::MakeSnapshotPicture(*shown, false);
    QVERIFY(plain.Palette.empty());
    QVERIFY(plain.PaletteError.empty());
    QVERIFY(plain.Picture.Pixels == rgb.Pixels);
  }

  void aPictureOfFewColoursGetsEachOnce() {
    // Two colours: palettegen pads its table with repeats, the palette holds each colour once.
    engine::TFrameRGB frame;
    frame.Width = 33;
    frame.Height = 19;
    frame.Pixels.resize(size_t(frame.Width) * frame.Height * 3);
    for (size_t i = 0; i < frame.Pixels.size(); i += 3) {
      const bool left = (i / 3) % frame.Width < 16;
      frame.Pixels[i] = left ? 200 : 10;
      frame.Pixels[i + 1] = left ? 30 : 120;
      frame.Pixels[i + 2] = left ? 40 : 250;
    }
    std::vector<engine::TPaletteColour> palette;
    std::string error;
    QVERIFY2(engine::PaletteOf(frame, palette, error), error.c_str());
    QCOMPARE(palette.size(), size_t{2});
    QCOMPARE(NearestColourPsnr(frame, palette), 99.0);
  }

  void noPictureNoPalette() {
    std::vector<engine::TPaletteColour> palette;
    std::string error;
    QVERIFY(!engine::PaletteOf(engine::TFrameRGB{}, palette, error));
    QVERIFY(!error.empty());
    QVERIFY(palette.empty());
  }
};

QTEST_GUILESS_MAIN(TestSnapshotPicture)
#include "tst_snapshot_picture.moc"
