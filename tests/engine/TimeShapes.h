#pragma once
// Files whose times are odd but true, and files whose times are damaged, as the damaged-times
// tests convert them and the damaged-timestamp bench compares them with the ffmpeg tool. The
// true ones are made by the fixture tool alone (setpts with -fps_mode passthrough leaves the
// pauses in the times); the damaged ones from a source with a flash and a beep together at
// every whole second, by the setts bitstream filter or by patching the file's bytes, the way
// damage really comes (a time field overwritten, a sample whose length holds a jump). Standard
// library only.
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "FlvTimestampPatch.h"
#include "MpegTimestampPatch.h"
#include "SoundPictureMarks.h"

namespace timeshapes {

// Runs the fixture tool with `args` and the output path; true when it made the file.
using MakeFile = std::function<bool(const std::vector<std::string>& args, const std::string& output)>;

// A recording whose times pause for real: a still screen, a held title, a gap between clips, a
// voice recording's silence without packets.
struct TrueShape {
  std::string file;
  double seconds = 0;  // its length
  bool picture = true, sound = true;
  std::vector<std::string> args;  // the fixture tool's, before the output
};

namespace detail {

inline std::string Num(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// The fixture tool's input and filter for `frames` pictures at 25 a second, those from `from`
// on `pause` seconds later.
inline std::vector<std::string> Pictures(int frames) {
  return {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=" + Num(frames / 25.0)};
}
inline std::vector<std::string> PictureFilter(int from, double pause) {
  return {"-vf", "setpts=N/(25*TB)+gte(N\\," + std::to_string(from) + ")*" + Num(pause) + "/TB"};
}

// The same for `seconds` of tone in packets of `samples`, those from `at` seconds on `pause`
// seconds later.
inline std::vector<std::string> Tone(double seconds) {
  return {"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=" + Num(seconds)};
}
inline std::vector<std::string> ToneFilter(double at, double pause, int samples) {
  return {"-af",
          "asetnsamples=n=" + std::to_string(samples) + ",asetpts=PTS+gte(T\\," + Num(at) + ")*" + Num(pause) + "/TB"};
}

inline std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace detail

// Short enough for the tests, each pause over ten seconds; `asReported` gives the lengths a
// report of these faults gave (30 s still, a clip going on at 60 s, ...).
inline std::vector<TrueShape> TrueShapes(bool asReported = false) {
  using detail::Join;
  using detail::PictureFilter;
  using detail::Pictures;
  using detail::Tone;
  using detail::ToneFilter;
  const std::vector<std::string> x264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-fps_mode", "passthrough"};
  const int motion = asReported ? 250 : 50;    // pictures after the still screen
  const double still = asReported ? 30 : 20;   // seconds
  const int captured = asReported ? 60 : 30;   // pictures after the capture's pause
  const double idle = asReported ? 20 : 12;    // seconds
  const double clipAt = asReported ? 60 : 15;  // where the second clip begins
  const double clipLength = asReported ? 20 : 2;
  const double speech = asReported ? 10 : 2;
  const double slidesEnd = asReported ? 79 : 27, musicEnd = asReported ? 90 : 33;
  const int clipPictures = int(clipLength * 25 + 0.5) + 10;
  return {
      // A screen recording: five pictures, the screen still, then motion.
      {"screen.mkv", still + motion / 25.0, true, false,
       Join({Pictures(5 + motion), PictureFilter(5, still - 0.2), x264})},
      // A browser's capture: eight pictures, a while still, then more.
      {"capture.webm", idle + captured / 25.0, true, false,
       Join({Pictures(8 + captured),
             PictureFilter(8, idle - 0.32),
             {"-c:v", "libvpx", "-b:v", "300k", "-fps_mode", "passthrough"}})},
      // A 0.4 s clip, then one that goes on later, picture and sound alike.
      {"clips.mkv", clipAt + clipLength, true, true,
       Join({Pictures(clipPictures),
             Tone(clipLength + 0.4),
             PictureFilter(10, clipAt - 0.4),
             ToneFilter(0.4, clipAt - 0.4, 1024),
             x264,
             {"-bf", "0", "-c:a", "aac"}})},
      // A voice recording: 0.2 s of sound, 15 s without a packet, then speech.
      {"voice.mkv", 15.2 + speech, false, true,
       Join({Tone(0.2 + speech), ToneFilter(0.2, 15, 960), {"-c:a", "libopus", "-frame_duration", "60"}})},
      // The same in Ogg, its pages short enough to state the silence.
      {"voice.ogg", 15.2 + speech, false, true,
       Join({Tone(0.2 + speech),
             ToneFilter(0.2, 15, 960),
             {"-c:a", "libopus", "-frame_duration", "20", "-page_duration", "20000"}})},
      // A title held 12 s, then 2 s at 25 pictures a second; alone, and with sound all along.
      {"title.mkv", 14.0, true, false, Join({Pictures(51), PictureFilter(1, 11.96), x264})},
      {"title-sound.mkv", 14.0, true, true,
       Join({Pictures(51), Tone(14), PictureFilter(1, 11.96), x264, {"-c:a", "aac"}})},
      // A slideshow, a picture every 3 s; and one whose pictures end well before its music.
      {"slides.mkv",
       30.0,
       true,
       false,
       {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=1/3:duration=30", "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
      {"slides-music.mkv", musicEnd, true, true,
       Join({{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=1/3:duration=" + detail::Num(slidesEnd)},
             Tone(musicEnd),
             {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}})},
  };
}

// A source with a flash and a beep together at every whole second from the first, in one
// container, its picture at 25 a second.
struct Source {
  std::string file;
  std::vector<std::string> args;  // the fixture tool's, before the output
};

inline std::vector<Source> Sources(int seconds) {
  const std::string d = std::to_string(seconds);
  const std::vector<std::string> mpeg = sound_picture::MpegFlashAndBeepArgs(seconds);
  std::vector<std::string> twoProgrammes = mpeg;
  twoProgrammes.insert(twoProgrammes.end(), {"-map", "0:v", "-map", "1:a", "-map", "0:v", "-map", "1:a", "-program",
                                             "title=One:st=0:st=1", "-program", "title=Two:st=2:st=3"});
  std::vector<std::string> flv(mpeg.begin(), mpeg.begin() + 8);  // the same picture and sound
  flv.insert(flv.end(), {"-c:v", "flv1", "-q:v", "4", "-c:a", "libmp3lame", "-ar", "44100"});
  return {{"marks.mpg", mpeg},
          {"marks.ts", mpeg},
          {"marks-2prog.ts", twoProgrammes},
          {"marks.flv", flv},
          {"marks.mkv", sound_picture::FlashAndBeepArgs("25", seconds, false)},
          {"marks.mp4", sound_picture::FlashAndBeepArgs("25", seconds, false)}};
}

// Damage done to a copy of one of the sources.
struct Damage {
  std::string name;
  std::string source;  // the file of one of Sources()
  // Makes `damaged` from `clean`; false when it could not.
  std::function<bool(const MakeFile& make, const std::string& clean, const std::string& damaged)> apply;
};

namespace detail {

inline bool Copy(const std::string& from, const std::string& to) {
  std::error_code ec;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
}

// The picture packets `from` on, up to `count` of them, with their times moved.
inline bool ShiftMpeg(const std::string& path, int from, int count, double seconds) {
  const int packets = mpegpatch::TimedPackets(path, mpegpatch::kVideo);
  if (from < 0) from += packets;
  for (int i = from; i < from + count; ++i) {
    if (!mpegpatch::ShiftPacketTime(path, mpegpatch::kVideo, i, seconds)) return false;
  }
  return true;
}

// A copy through the fixture tool with the setts filter on the picture's or the sound's packets.
inline Damage Setts(std::string name, std::string source, std::string stream, std::string expression) {
  return {std::move(name), std::move(source),
          [stream, expression](const MakeFile& make, const std::string& clean, const std::string& damaged) {
            return make({"-i", clean, "-c", "copy", "-bsf:" + stream, "setts=" + expression}, damaged);
          }};
}

}  // namespace detail

// 3000 s off, on the first, a middle and the last packets of each container's picture.
inline std::vector<Damage> Damages(int seconds) {
  using detail::Copy;
  using detail::Setts;
  using detail::ShiftMpeg;
  const int pictures = 25 * seconds;
  // Half a second past the middle: no flash begins there, whose first picture the marks need.
  const int middleIndex = pictures / 2 + 12;
  const std::string middle = std::to_string(middleIndex), lastThree = std::to_string(pictures - 3);
  std::vector<Damage> damages;
  for (const char* source : {"marks.mpg", "marks.ts"}) {
    const std::string kind = std::string(source) == "marks.mpg" ? "PS" : "TS";
    damages.push_back({kind + ", first picture at 3000 s", source, [](const MakeFile&, auto& clean, auto& damaged) {
                         return Copy(clean, damaged) && mpegpatch::SetPacketTime(damaged, mpegpatch::kVideo, 0, 3000);
                       }});
    damages.push_back({kind + ", a middle picture 3000 s on", source, [](const MakeFile&, auto& clean, auto& damaged) {
                         return Copy(clean, damaged) &&
                                ShiftMpeg(damaged, mpegpatch::TimedPackets(clean, mpegpatch::kVideo) * 9 / 16, 1, 3000);
                       }});
    damages.push_back({kind + ", last 3 pictures 3000 s on", source, [](const MakeFile&, auto& clean, auto& damaged) {
                         return Copy(clean, damaged) && ShiftMpeg(damaged, -3, 3, 3000);
                       }});
  }
  // Programme one's first picture: the muxer writes it before programme two's.
  damages.push_back({"TS of two programmes, first picture at 3000 s", "marks-2prog.ts",
                     [](const MakeFile&, auto& clean, auto& damaged) {
                       return Copy(clean, damaged) && mpegpatch::SetPacketTime(damaged, mpegpatch::kVideo, 0, 3000);
                     }});
  // FLV's tag times: the first picture, one in the middle, the last two.
  for (const auto& [name, from, count] :
       {std::tuple{"first picture", 0, 1}, std::tuple{"a middle picture", middleIndex, 1},
        std::tuple{"last 2 pictures", -2, 2}}) {
    damages.push_back({std::string("FLV, ") + name + " 3000 s on", "marks.flv",
                       [from, count](const MakeFile&, auto& clean, auto& damaged) {
                         if (!Copy(clean, damaged)) return false;
                         for (int i = from; i < from + count; ++i) {
                           if (!flvpatch::ShiftTagTime(damaged, flvpatch::Tag::Video, i, 3000)) return false;
                         }
                         return true;
                       }});
  }
  // Matroska stores a presentation time for each packet, and nothing else: the damage is done
  // to that time alone (the tool would make decoding times up and lose the pictures' order).
  damages.push_back(Setts("MKV, first picture 3000 s on", "marks.mkv", "v", "pts=PTS+eq(N\\,0)*3000/TB"));
  damages.push_back(Setts("MKV, first 3 pictures 3000 s back", "marks.mkv", "v", "pts=PTS-lt(N\\,3)*3000/TB"));
  damages.push_back(
      Setts("MKV, a middle picture 3000 s on", "marks.mkv", "v", "pts=PTS+eq(N\\," + middle + ")*3000/TB"));
  damages.push_back(
      Setts("MKV, last 3 pictures 3000 s on", "marks.mkv", "v", "pts=PTS+gte(N\\," + lastThree + ")*3000/TB"));
  // MP4 stores each sample's length: the jump lives in the length of the sample before it.
  damages.push_back(Setts("MP4, 3000 s after the first picture", "marks.mp4", "v", "ts=TS+gt(N\\,0)*3000/TB"));
  damages.push_back(Setts("MP4, 3000 s after the first sound", "marks.mp4", "a", "ts=TS+gt(N\\,0)*3000/TB"));
  damages.push_back(
      Setts("MP4, 3000 s after a middle picture", "marks.mp4", "v", "ts=TS+gt(N\\," + middle + ")*3000/TB"));
  damages.push_back(
      Setts("MP4, 3000 s before the last 3 pictures", "marks.mp4", "v", "ts=TS+gte(N\\," + lastThree + ")*3000/TB"));
  return damages;
}

}  // namespace timeshapes
