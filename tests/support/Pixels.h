#pragma once
// Reading colours out of grabbed widgets, for tests that check what a user sees.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>

namespace testsupport {

// Relative luminance of a colour, as used for contrast ratios (0 black .. 1 white).
inline double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours: 1 (none) to 21 (black on white).
inline double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of `area` have: the background there.
inline QColor ModeColour(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
  QRgb best = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      best = it.key();
    }
  }
  return QColor::fromRgb(best);
}

// The strongest contrast any pixel of `area` has against `background`: how well the ink drawn
// there (text, an outline, an icon) stands out.
inline double InkContrast(const QImage& image, const QRect& area, const QColor& background) {
  double best = 1.0;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) best = std::max(best, Contrast(image.pixelColor(x, y), background));
  return best;
}

// How many pixels of `area` differ from `colour` by more than `distance` (sum over r, g, b).
inline int PixelsUnlike(const QImage& image, const QRect& area, const QColor& colour, int distance) {
  int n = 0;
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) >
          distance)
        ++n;
    }
  }
  return n;
}

// The mean colour of `area`.
inline QColor MeanColour(const QImage& image, const QRect& area) {
  const QRect r = area & image.rect();
  double red = 0, green = 0, blue = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      red += c.red();
      green += c.green();
      blue += c.blue();
    }
  }
  const double n = std::max<qsizetype>(1, qsizetype(r.width()) * r.height());
  return QColor(int(red / n), int(green / n), int(blue / n));
}

// How many pixels of `area` changed from `before` to `after` with at least `ratio` contrast
// between their two colours: a change a user sees, not a shade.
inline int PixelsContrasting(const QImage& after, const QImage& before, const QRect& area, double ratio) {
  int n = 0;
  const QRect r = area & after.rect() & before.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (Contrast(after.pixelColor(x, y), before.pixelColor(x, y)) >= ratio) ++n;
  return n;
}

}  // namespace testsupport
