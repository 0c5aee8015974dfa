// The category icons at the sizes the lists show them: each carries the colours its
// description names, and no two look alike.
#include <QIcon>
#include <QPainter>
#include <QtTest>

namespace {

// A colour family a user would name: what the descriptions speak of.
enum class Family { Black, White, Silver, Red, Orange, Yellow, Green, LightBlue, Blue, Purple, Pink };

Family Classify(const QColor& c) {
  // hsvHueF gives -1 for grey pixels, but those have zero saturation and are caught by the
  // saturation test before the hue is used.
  const float h = c.hsvHueF() * 360.0f, s = c.hsvSaturationF(), v = c.valueF();
  // Darkness is tested first, so a dark red such as (50, 0, 0), with value about 0.2, counts as
  // Black.
  if (v < 0.25f) return Family::Black;
  // Low-saturation pixels are split by brightness: (240, 240, 240) is White and (160, 160, 160) is
  // Silver.
  if (s < 0.15f) return v > 0.92f ? Family::White : Family::Silver;
  // Red wraps around 0°, so hues of 350 and 10 are both Red, and pure (255, 0, 0) has hue 0.
  if (h < 14 || h >= 345) return Family::Red;
  if (h < 38) return Family::Orange;
  if (h < 65) return Family::Yellow;
  if (h < 170) return Family::Green;
  if (h < 208) return Family::LightBlue;
  if (h < 250) return Family::Blue;
  if (h < 295) return Family::Purple;
  return Family::Pink;
}

QImage Render(int code, int size) {
  // Starts fully transparent, so pixels the icon leaves empty fail the opacity test in Families.
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  // The icon is scaled to fill the whole image.
  QIcon(QStringLiteral(":/resources/icons/cat_%1.svg").arg(code)).paint(&p, image.rect());
  return image;
}

// How many opaque pixels of each family the picture holds.
QMap<Family, int> Families(const QImage& image) {
  QMap<Family, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // Only near-opaque pixels count, so half-transparent antialiased edges add no colours.
      if (c.alpha() > 200) ++counts[Classify(c)];
    }
  return counts;
}

// The same 18 codes as the colour rows, compared here pair by pair.
const int kCodes[] = {28, 30, 29, 1, 19, 10, 3, 12, 4, 5, 31, 8, 9, 15, 17, 18, 21, 24};

}  // namespace

// Lets QList<Family> serve as a test data column.
Q_DECLARE_METATYPE(QList<Family>)

class TestCategoryIcons : public QObject {
  Q_OBJECT
 private slots:
  void iconShowsItsColours_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<Family>>("colours");
    using F = Family;
    QTest::newRow("28 WMA: orange play button on a light-blue tile")
        << 28 << QList<F>{F::Orange, F::LightBlue, F::White};
    QTest::newRow("30 WAV: white note on a purple disc") << 30 << QList<F>{F::Purple, F::White};
    QTest::newRow("29 MP3: red headphones under MP3") << 29 << QList<F>{F::Red, F::Black};
    QTest::newRow("1 audio: silver CD, green note") << 1 << QList<F>{F::Silver, F::Green};
    QTest::newRow("19 Android: green robot, film reel") << 19 << QList<F>{F::Green, F::Black};
    QTest::newRow("10 MP4: monitor with a colourful gradient")
        << 10 << QList<F>{F::Black, F::Red, F::Yellow, F::Green, F::Blue};
    QTest::newRow("3 iPod: pink player") << 3 << QList<F>{F::Pink, F::White};
    QTest::newRow("12 iPad: black tablet") << 12 << QList<F>{F::Black};
    QTest::newRow("4 iPhone: black phone") << 4 << QList<F>{F::Black};
    QTest::newRow("5 PSP: black console") << 5 << QList<F>{F::Black};
    QTest::newRow("31 phones: gold and white") << 31 << QList<F>{F::Yellow, F::White};
    QTest::newRow("8 Xbox: black and red controller") << 8 << QList<F>{F::Black, F::Red};
    QTest::newRow("9 PMP: black player") << 9 << QList<F>{F::Black};
    QTest::newRow("15 AVI: white arrow, four-colour ring")
        << 15 << QList<F>{F::White, F::Red, F::Green, F::Blue, F::Yellow};
    QTest::newRow("17 WMV: blue arrow, black ring") << 17 << QList<F>{F::Blue, F::Black};
    QTest::newRow("18 ASF: blue arrow, four-colour ring") << 18 << QList<F>{F::Blue, F::Red, F::Yellow, F::Green};
    QTest::newRow("21 MTS: black camcorder") << 21 << QList<F>{F::Black};
    QTest::newRow("24 VCD: VCD on a blue disc") << 24 << QList<F>{F::Blue, F::White};
  }
  void iconShowsItsColours() {
    QFETCH(int, code);
    QFETCH(QList<Family>, colours);
    for (int size : {48, 32}) {  // the category list's size and the preset list's
      const QMap<Family, int> found = Families(Render(code, size));
      for (Family f : colours) {
        // Each colour needs at least a quarter of the side length in pixels: 12 pixels at 48 and 8
        // at 32.
        QVERIFY2(found.value(f) >= size / 4,
                 qPrintable(QString("%1 px: family %2 has %3 pixels").arg(size).arg(int(f)).arg(found.value(f))));
      }
    }
  }

  // At 32 pixels every icon still differs clearly from every other one.
  void iconsDifferAtListSize() {
    QList<QImage> images;
    // 18 icons give 153 pairs.
    for (int code : kCodes) images << Render(code, 32);
    for (int i = 0; i < images.size(); ++i) {
      for (int j = i + 1; j < images.size(); ++j) {
        int differing = 0;
        for (int y = 0; y < 32; ++y)
          for (int x = 0; x < 32; ++x) {
            const QColor a = images[i].pixelColor(x, y), b = images[j].pixelColor(x, y);
            // A pixel differs when its four channel differences add up to more than 120;
            // transparent against opaque white gives 1020.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
                    std::abs(a.alpha() - b.alpha()) >
                120)
              ++differing;
          }
        // More than 150 of the 1024 pixels, about 15%, must differ.
        QVERIFY2(differing > 150, qPrintable(QString("icons %1 and %2").arg(kCodes[i]).arg(kCodes[j])));
      }
    }
  }
};

QTEST_MAIN(TestCategoryIcons)
#include "tst_category_icons.moc"
