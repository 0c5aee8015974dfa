#include "presets/PresetTitleExtension.h"

namespace presets {

QString PresetTitleExtension(const QString& title) {
  if (title.size() < 5) return QString();
  const QString four = title.mid(title.size() - 5, 4);
  // Checked in this order, case included; a replacement is final.
  static const struct {
    const char* four;
    const char* extension;
  } kLonger[] = {{"lac)", ".alac"}, {"flac", ".flac"}, {"aiff", ".aiff"},
                 {"mpeg", ".mpeg"}, {"*.rm", ".rm"},   {"*.ra", ".ra"}};
  for (const auto& r : kLonger)
    if (four == QLatin1String(r.four)) return QString::fromLatin1(r.extension);
  return four;
}

}  // namespace presets
