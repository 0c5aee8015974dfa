#pragma once
// The buffer bounds that an MPEG program stream's system headers declare for its streams,
// read from the bytes of the packs.
#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

// Stream id (0xE0 video, 0xC0 audio, ...) to the largest P-STD buffer bound in bytes that any
// system header at the start of a pack states; empty when the file holds no system header.
inline QMap<int, int> SystemHeaderBufferBounds(const QString& path) {
  QMap<int, int> bounds;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return bounds;
  const QByteArray data = file.readAll();
  const auto byte = [&](qsizetype i) { return i < data.size() ? uint8_t(data[i]) : uint8_t(0); };
  const QByteArray packStart("\x00\x00\x01\xBA", 4), systemStart("\x00\x00\x01\xBB", 4);
  for (qsizetype pack = data.indexOf(packStart); pack >= 0; pack = data.indexOf(packStart, pack + 4)) {
    // MPEG-2 pack headers are 14 bytes and stuffing, MPEG-1 ones 12.
    const bool mpeg2 = (byte(pack + 4) >> 6) == 1;
    const qsizetype header = pack + (mpeg2 ? 14 + (byte(pack + 13) & 7) : 12);
    if (data.mid(header, 4) != systemStart) continue;
    const qsizetype end = header + 6 + ((byte(header + 4) << 8) | byte(header + 5));
    for (qsizetype at = header + 12; at + 3 <= end && at + 3 <= data.size(); at += 3) {
      if (!(byte(at) & 0x80)) break;
      const int scale = (byte(at + 1) >> 5) & 1 ? 1024 : 128;
      const int bound = (((byte(at + 1) & 0x1f) << 8) | byte(at + 2)) * scale;
      bounds[byte(at)] = qMax(bounds.value(byte(at)), bound);
    }
  }
  return bounds;
}
