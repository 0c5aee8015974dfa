#pragma once

#include <QString>

namespace presets {

// The output extension, with its dot, that a preset title names: the four characters before the
// title's last one ("...(*.mp3)" gives ".mp3"), with the longer extensions spelt out
// ("flac" gives ".flac", "*.ra" gives ".ra"). A title shorter than five characters names none.
QString PresetTitleExtension(const QString& title);

}  // namespace presets
