#pragma once
// Clips whose every picture shows its own number, so that a test reads which frame the player
// shows: frame n shows n in binary as eight stripes, lowest bit leftmost, at 25 fps.
#include <QString>
#include <QStringList>

#include "engine/media/FrameRGB.h"
#include "support/TestMedia.h"

// The ffmpeg input arguments of a 440 Hz tone of `seconds` at `rate`.
inline QStringList Tone(double seconds, int rate = 48000) {
  return {"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds)};
}

// `seconds` of numbered pictures, with the sound of the ffmpeg input arguments `sound` (none:
// no sound) and the codec arguments `codecs` (none: the container's defaults).
inline bool MakeNumberedClip(const QString& path, QString* error, double seconds = 3, const QStringList& sound = {},
                             const QStringList& codecs = {}) {
  QStringList args{"-f", "lavfi", "-i",
                   QString("color=black:s=128x64:r=25:d=%1,geq=lum='if(bitand(N,pow(2,floor(X*8/W))),235,16)':"
                           "cb=128:cr=128")
                       .arg(seconds)};
  args << sound << codecs << "-pix_fmt"
       << "yuv420p" << path;
  return testsupport::RunFfmpeg(args, error);
}

// The frame number a numbered picture shows, read from its eight stripes; -1 without a picture.
inline int FrameNumber(const engine::TFrameRGB& f) {
  if (f.Width <= 0) return -1;
  int n = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const int x = (2 * bit + 1) * f.Width / 16;
    if (f.Pixels[(size_t(f.Height / 2) * f.Width + x) * 3 + 1] > 128) n |= 1 << bit;
  }
  return n;
}
