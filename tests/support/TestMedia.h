#pragma once
// Media fixtures made at test time with the ffmpeg command-line tool's synthetic sources.
#include <QString>
#include <QStringList>

namespace testsupport {

// Runs `ffmpeg -y -hide_banner -loglevel error <args>`; true when it exited with 0.
bool RunFfmpeg(const QStringList& args, QString* error = nullptr);

// A clip of test pattern and tone: seconds long, width x height at rate fps, encoded by
// the container's defaults of `path`'s extension. width 0 makes an audio-only file,
// withAudio false a video-only one.
bool MakeClip(const QString& path, double seconds, int width = 320, int height = 240, const QString& rate = "25",
              bool withAudio = true, QString* error = nullptr);

// A clip like MakeClip's (320x240 at 25 fps, 44.1 kHz mono) that declares a sound stream and a
// picture stream but holds packets only for one of them, as a recorder leaves a track it never
// got anything for: `emptySound` empties the sound, else the picture. An MP4 is written
// fragmented, the shape in which such a track is kept (a plain MP4 leaves an empty track out).
bool MakeClipWithEmptyStream(const QString& path, double seconds, bool emptySound, QString* error = nullptr);

// A copy of `source` (streams copied as they are) into `target`, an MP4 or MOV, whose display
// matrix turns the picture `degrees` clockwise for showing, as a phone records a clip held on
// its side.
bool MakeTurnedCopy(const QString& source, const QString& target, int degrees, QString* error = nullptr);

// Path of the project's source tree (for data files), from ZANTIV_SOURCE_DIR.
QString SourceDir();

}  // namespace testsupport
