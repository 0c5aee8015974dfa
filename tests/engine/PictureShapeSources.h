#pragma once
// Sources whose display shape is stated in different places, as real files state it: only in
// the container (WebM, Matroska and ASF keep it there; VP8, VP9, WMV and MPEG-4 part 2 pictures
// made by Windows tools carry none, or a square one), or in the codec and the container alike.
// Each is one second of test pattern, made by the ffmpeg tool with these arguments before the
// output path. Standard library only, so that the benches use it too.
#include <string>
#include <vector>

namespace picture_shape {

struct Source {
  const char* name;
  const char* file;               // the fixture's file name; its extension picks the container
  std::vector<std::string> args;  // ffmpeg arguments before the output path
  double displayAspect;           // width over height as shown
};

inline std::vector<std::string> Pattern(const std::string& size) {
  return {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25:d=1"};
}

inline std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::vector<Source> Sources() {
  return {
      {"VP8 WebM 640x480 shown 16:9", "vp8.webm",
       With(Pattern("640x480"), {"-c:v", "libvpx", "-b:v", "800k", "-aspect", "16:9"}), 16.0 / 9},
      {"VP9 WebM 640x360 square", "vp9.webm",
       With(Pattern("640x360"), {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"}), 16.0 / 9},
      {"WMV 640x480 square", "square.wmv", With(Pattern("640x480"), {"-c:v", "wmv2", "-aspect", "4:3"}), 4.0 / 3},
      {"ASF 720x480 shown 16:9", "wide.asf", With(Pattern("720x480"), {"-c:v", "msmpeg4", "-aspect", "16:9"}),
       16.0 / 9},
      // A Matroska copy whose container says 16:9 while the pictures still say square.
      {"MKV H.264 720x576 square pictures shown 16:9", "remuxed.mkv",
       With(Pattern("720x576"),
            {"-c:v", "libx264", "-aspect", "16:9", "-bsf:v", "h264_metadata=sample_aspect_ratio=1/1"}),
       16.0 / 9},
      {"MP4 H.264 720x576 shown 16:9", "wide.mp4", With(Pattern("720x576"), {"-c:v", "libx264", "-aspect", "16:9"}),
       16.0 / 9},
      {"TS MPEG-2 720x576 shown 16:9", "wide.ts", With(Pattern("720x576"), {"-c:v", "mpeg2video", "-aspect", "16:9"}),
       16.0 / 9},
      {"Ogg Theora 640x480 shown 16:9", "wide.ogv", With(Pattern("640x480"), {"-c:v", "libtheora", "-aspect", "16:9"}),
       16.0 / 9},
  };
}

// Sources whose shape some outputs cannot hold: pictures that state no pixel shape (a screen
// recording; Cinepak, which has no field for it), pictures 16:9 through their pixel shape, a
// portrait phone clip and a 2.37:1 film. Plain gray, so that where the picture lies in an output
// with borders can be measured.
inline std::vector<Source> FittingSources() {
  const auto gray = [](const std::string& size, std::vector<std::string> encode) {
    return With({"-f", "lavfi", "-i", "color=c=gray:size=" + size + ":rate=25:duration=1"}, encode);
  };
  const std::vector<std::string> h264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
  return {
      {"H.264 1280x720 stating no shape", "unstated.mp4", gray("1280x720", With({"-vf", "setsar=0/1"}, h264)),
       16.0 / 9},
      {"Cinepak 320x240 stating no shape", "unstated.avi", gray("320x240", {"-vf", "setsar=0/1", "-c:v", "cinepak"}),
       4.0 / 3},
      {"TS H.264 720x480 shown 16:9 by the codec", "anamorphic.ts", gray("720x480", With(h264, {"-aspect", "16:9"})),
       16.0 / 9},
      {"MKV H.264 720x576 shown 16:9 by the container", "anamorphic.mkv",
       gray("720x576", With(h264, {"-aspect", "16:9", "-bsf:v", "h264_metadata=sample_aspect_ratio=1/1"})), 16.0 / 9},
      {"phone clip 720x1280", "portrait.mp4", gray("720x1280", h264), 9.0 / 16},
      {"film 852x360 (2.37:1)", "scope.mp4", gray("852x360", h264), 852.0 / 360},
  };
}

}  // namespace picture_shape
