// Prints the figures of four conversions the engine must keep right: the display shape of
// inputs that state it in different places, the picture's shape in outputs that cannot hold
// every shape (beside the ffmpeg tool's), sound minus picture when the frame rate changes, and
// where late-starting sound lands in an AVI. Fixtures are made with the ffmpeg tool in a
// temporary folder, converted through the engine, and read back with FFmpeg.
//   usage: shape_and_sync [shape|fit|sync|late]...   (all four when none is named)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DecodedPicture.h"
#include "PictureShapeSources.h"
#include "SoundPictureMarks.h"
#include "engine/conversion/TaskConversion.h"

namespace {

// Wraps the argument in single quotes for the shell, and each quote inside becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and the shell reads no character of it.
std::string Quoted(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The arguments are taken by value, so appending the output leaves the caller's list as it was. -y
// overwrites a file already in the folder instead of prompting, and -nostdin keeps the tool off
// the terminal's input. Only an exit status of 0 counts as success.
bool RunFfmpeg(std::vector<std::string> args, const std::string& output) {
  std::string command = "ffmpeg -y -hide_banner -loglevel error -nostdin";
  args.push_back(output);
  for (const std::string& a : args) {
    command += ' ';
    command += Quoted(a);
  }
  return std::system(command.c_str()) == 0;
}

// Every output starts from the engine's defaults. Only the file name and an audio volume of 256
// are set here, and each caller adds the rest.
engine::TOutputOptions Output(const std::string& path) {
  engine::TOutputOptions o;
  engine::ResetOutputOptions(o);
  o.FileName = path;
  o.AudioVolume = 256;
  return o;
}

// Converts one file with default input options and an empty third argument. A failure prints the
// engine's reason on standard error, and the caller gets only the flag.
bool Convert(const std::string& input, const engine::TOutputOptions& out) {
  engine::TInputOptions in;
  engine::ResetInputOptions(in);
  in.FileName = input;
  engine::ConversionProgress progress;
  const engine::ConversionResult r = engine::ConvertTask(in, out, {}, progress);
  if (!r.finished) std::fprintf(stderr, "conversion of %s failed: %s\n", input.c_str(), r.error.c_str());
  return r.finished;
}

// Width over height as shown, as players read it; 0 when unreadable.
double DisplayAspect(const std::string& path) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return 0;
  double aspect = 0;
  if (avformat_find_stream_info(ctx, nullptr) >= 0) {
    const int i = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (i >= 0) {
      // The pixel shape comes from the container or the stream, and when neither gives a usable
      // one, square pixels are assumed. E.g. 720x576 with 16:15 gives 16/15 × 720/576 = 1.333, and
      // with no shape 1.25.
      AVRational sar = av_guess_sample_aspect_ratio(ctx, ctx->streams[i], nullptr);
      if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
      const AVCodecParameters* par = ctx->streams[i]->codecpar;
      aspect = av_q2d(sar) * par->width / par->height;
    }
  }
  // Every path after a successful open reaches this line, so the input is closed even when stream
  // info or a video stream is lacking and 0 is returned.
  avformat_close_input(&ctx);
  return aspect;
}

// Makes each shape fixture with the ffmpeg tool and prints its display aspect. It then converts
// the fixture into the four targets and prints each output's aspect. The targets are built once,
// so every source writes over the same four output files.
void Shape(const std::string& dir) {
  struct Target {
    const char* name;
    engine::TOutputOptions out;
  };
  std::vector<Target> targets;
  {
    engine::TOutputOptions o = Output(dir + "/small.mp4");
    o.VideoCodec = "mpeg4";
    o.FrameSize = "320*240";
    targets.push_back({"320x240 MP4", o});
    o = Output(dir + "/same.mkv");
    o.VideoCodec = "mpeg4";
    targets.push_back({"same size MKV", o});
    o = Output(dir + "/dvd.mpg");
    o.TargetType = engine::ttDVD;
    o.NormType = engine::ntPAL;
    o.VideoBitrate = -1000;
    targets.push_back({"PAL DVD", o});
    o = Output(dir + "/svcd.mpg");
    o.TargetType = engine::ttSVCD;
    o.NormType = engine::ntPAL;
    o.VideoBitrate = -1000;
    targets.push_back({"PAL SVCD", o});
  }
  std::printf("\nDisplay aspect (width/height as shown) in and out\n%-46s %6s", "input", "in");
  for (const Target& t : targets) std::printf(" %14s", t.name);
  std::printf("\n");
  for (const picture_shape::Source& s : picture_shape::Sources()) {
    const std::string input = dir + "/" + s.file;
    // When the tool cannot make a fixture, its row gets a note and no conversions.
    if (!RunFfmpeg(s.args, input)) {
      std::printf("%-46s (fixture failed)\n", s.name);
      continue;
    }
    std::printf("%-46s %6.3f", s.name, DisplayAspect(input));
    for (const Target& t : targets) {
      const bool ok = Convert(input, t.out);
      // to_string writes six decimals and substr keeps five characters, so the figure is cut, not
      // rounded: 1.777778 shows as 1.777.
      std::printf(" %14s", ok ? std::to_string(DisplayAspect(t.out.FileName)).substr(0, 5).c_str() : "failed");
    }
    std::printf("\n");
  }
}

// An output's size, its display shape, and the display shape of the bright picture inside any
// black borders of its first frame.
struct Shown {
  int width = 0, height = 0;
  double frame = 0, picture = 0;
};

// Reads the first frame as 8-bit gray and finds its bright box. With no frame, or no box (left
// below 0), every field stays 0, which Fit's text shows as failed.
Shown ReadShown(const std::string& path) {
  Shown shown;
  const Picture first = ReadPicture(path, WhichPicture::First, AV_PIX_FMT_GRAY8);
  const PictureBox box = BrightBox(first);
  if (first.width == 0 || box.left < 0) return shown;
  shown.width = first.width;
  shown.height = first.height;
  shown.frame = DisplayAspect(path);
  // Scales the frame's shape by how the box's proportions differ from the frame's. A 720x576 frame
  // shown at 1.778 with a 720x432 box gives 1.778 × 720/432 × 576/720 = 2.370.
  shown.picture = shown.frame * box.width() / box.height() * first.height / first.width;
  return shown;
}

// Each source into the outputs that cannot hold every shape, by the engine and by the ffmpeg
// tool with the same target: the output's size, its frame's display shape, and that of the
// picture inside any borders.
void Fit(const std::string& dir) {
  struct Target {
    const char* name;
    const char* ext;
    engine::TOptionTargetType target;
    engine::TOptionNormType norm;
    const char* size;               // frame size set for the output; empty: the target's or the source's
    std::vector<std::string> tool;  // the ffmpeg tool's arguments for the same output
  };
  // Each row gives the engine's settings and the tool's arguments for the same output, so the two
  // columns of a line compare like with like.
  const Target targets[] = {
      {"PAL DVD", ".mpg", engine::ttDVD, engine::ntPAL, "", {"-target", "pal-dvd"}},
      {"NTSC DVD", ".mpg", engine::ttDVD, engine::ntNTSC, "", {"-target", "ntsc-dvd"}},
      {"PAL SVCD", ".mpg", engine::ttSVCD, engine::ntPAL, "", {"-target", "pal-svcd"}},
      {"PAL VCD", ".mpg", engine::ttVCD, engine::ntPAL, "", {"-target", "pal-vcd"}},
      {"FLV own size", ".flv", engine::ttIgnore, engine::ntPAL, "", {"-c:v", "flv"}},
      {"FLV 320x240", ".flv", engine::ttIgnore, engine::ntPAL, "320*240", {"-c:v", "flv", "-s", "320x240"}},
      {"MPEG-2 640x480", ".mpg", engine::ttIgnore, engine::ntPAL, "640*480", {"-c:v", "mpeg2video", "-s", "640x480"}},
  };
  std::printf("\nDisplay shape (width/height as shown) of the output's frame and of the picture inside any borders\n");
  std::printf("%-46s %6s %-12s %-26s %-26s\n", "input", "in", "output", "engine: size frame picture",
              "ffmpeg tool: size frame picture");
  int n = 0;
  for (const picture_shape::Source& s : picture_shape::FittingSources()) {
    const std::string input = dir + "/" + s.file;
    if (!RunFfmpeg(s.args, input)) {
      std::printf("%-46s (fixture failed)\n", s.name);
      continue;
    }
    for (const Target& t : targets) {
      // n counts every pair of outputs across all sources and targets, so no file is written
      // twice.
      const std::string base = dir + "/fit" + std::to_string(n++);
      engine::TOutputOptions o = Output(base + "_engine" + t.ext);
      o.TargetType = t.target;
      o.NormType = t.norm;
      o.FrameSize = t.size;
      // The bitrate of -1000 goes only with a disc target, and the others keep the default.
      if (t.target != engine::ttIgnore) o.VideoBitrate = -1000;
      // rfind from position 0 is a prefix test, so only the row named "MPEG-2 …" sets the codec,
      // matching the tool's mpeg2video.
      if (std::string(t.name).rfind("MPEG-2", 0) == 0) o.VideoCodec = "mpeg2video";
      // Sound is left out on both sides (-an for the tool), so only the picture is compared.
      o.DisableAudio = true;
      // Shows failed when the conversion failed or ReadShown found no picture. Otherwise it shows
      // size, frame shape and picture shape in one fixed-width cell.
      const auto text = [](bool ok, const Shown& f) {
        char line[64];
        if (!ok || f.width == 0) return std::string("failed");
        std::snprintf(line, sizeof line, "%4dx%-4d %5.3f %5.3f", f.width, f.height, f.frame, f.picture);
        return std::string(line);
      };
      const bool engineOk = Convert(input, o);
      std::vector<std::string> toolArgs = {"-i", input, "-an"};
      toolArgs.insert(toolArgs.end(), t.tool.begin(), t.tool.end());
      const std::string toolOut = base + "_tool" + t.ext;
      const bool toolOk = RunFfmpeg(toolArgs, toolOut);
      // The in column is the aspect the source declares, not one read back as Shape does.
      std::printf("%-46s %6.3f %-12s %-26s %-26s\n", s.name, s.displayAspect, t.name,
                  text(engineOk, ReadShown(o.FileName)).c_str(), text(toolOk, ReadShown(toolOut)).c_str());
    }
  }
}

// Holds the mean, lowest, highest and count of a list of values. All are 0 when the list is empty,
// which is also what a failed conversion prints.
struct Spread {
  double mean = 0, low = 0, high = 0;
  size_t count = 0;
};

// Takes one pass each for lowest, highest and sum: {-0.010, 0, 0.040} gives low -0.010, high
// 0.040, mean 0.010 and count 3.
Spread SpreadOf(const std::vector<double>& v) {
  Spread s;
  if (v.empty()) return s;
  s.count = v.size();
  s.low = *std::min_element(v.begin(), v.end());
  s.high = *std::max_element(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= double(v.size());
  return s;
}

// For each row, makes a flash-and-beep fixture at the row's frame rate and measures sound minus
// picture in it. It then converts the fixture with the row's codecs, size, rate and audio format,
// and measures the output the same way.
void Sync(const std::string& dir) {
  struct Row {
    const char* name;
    const char* rate;
    bool dropped;
    const char* outRate;
    const char* ext;
    const char* video;
    const char* audio;
    const char* size;
    int sampleRate, channels;
  };
  const Row rows[] = {
      {"30 -> 25, MP4 (1100)", "30", false, "25", ".mp4", "mpeg4", "libmp3lame", "320*240", 44100, 2},
      {"29.97 -> 25, MP4 (1100)", "30000/1001", false, "25", ".mp4", "mpeg4", "libmp3lame", "320*240", 44100, 2},
      {"60 -> 25, MP4 (1100)", "60", false, "25", ".mp4", "mpeg4", "libmp3lame", "320*240", 44100, 2},
      {"60 -> 30, MP4", "60", false, "30", ".mp4", "mpeg4", "libmp3lame", "320*240", 44100, 2},
      {"variable -> 25, MP4 (1100)", "30", true, "25", ".mp4", "mpeg4", "libmp3lame", "320*240", 44100, 2},
      {"30 -> 25, AVI (1600)", "30", false, "25", ".avi", "mpeg4", "libmp3lame", "", 44100, 2},
      {"29.97 -> 25, WMV", "30000/1001", false, "25", ".wmv", "wmv2", "wmav2", "320*240", 44100, 2},
      {"30 -> 12, 3GP (3209)", "30", false, "12", ".3gp", "h263", "libfaac", "176*144", 32000, 2},
      {"29.97 -> 12, 3GP (2207)", "30000/1001", false, "12", ".3gp", "mpeg4", "libfaac", "176*144", 8000, 1},
      {"variable -> 12, 3GP (3209)", "30", true, "12", ".3gp", "h263", "libfaac", "176*144", 32000, 2},
  };
  std::printf("\nSound minus picture, ms (mean [lowest, highest] over the flashes)\n%-30s %24s %24s\n", "change",
              "source", "output");
  int n = 0;
  for (const Row& r : rows) {
    // The input is named with n before the output's n++ reads n and then raises it, so a row's
    // fixture and output share one number.
    const std::string input = dir + "/flash" + std::to_string(n) + ".mp4";
    const std::string output = dir + "/flash" + std::to_string(n++) + "_out" + r.ext;
    if (!RunFfmpeg(sound_picture::FlashAndBeepArgs(r.rate, 8, r.dropped), input)) {
      std::printf("%-30s (fixture failed)\n", r.name);
      continue;
    }
    engine::TOutputOptions o = Output(output);
    o.VideoCodec = r.video;
    o.AudioCodec = r.audio;
    o.FrameSize = r.size;
    o.FrameRate = r.outRate;
    o.AudioSampleRate = r.sampleRate;
    o.AudioChannels = r.channels;
    // The source is measured whether or not the conversion works. A failed conversion leaves the
    // output's spread at zero with n=0.
    const Spread in = SpreadOf(sound_picture::SoundMinusPicture(sound_picture::ReadMarks(input)));
    const Spread out =
        Convert(input, o) ? SpreadOf(sound_picture::SoundMinusPicture(sound_picture::ReadMarks(output))) : Spread{};
    // The marks are in seconds, and each figure is multiplied by 1000 to print milliseconds.
    std::printf("%-30s %+7.1f [%+6.1f, %+6.1f] n=%zu %+7.1f [%+6.1f, %+6.1f] n=%zu\n", r.name, in.mean * 1000,
                in.low * 1000, in.high * 1000, in.count, out.mean * 1000, out.low * 1000, out.high * 1000, out.count);
  }
}

// Makes one fixture whose sound starts 2 s after its picture and measures it. It then converts the
// fixture into four outputs at 25 frames per second and measures each the same way. A missing
// fixture ends this part.
void Late(const std::string& dir) {
  const std::string input = dir + "/late.mkv";
  if (!RunFfmpeg(sound_picture::LateStartArgs(2.0), input)) {
    std::printf("late-sound fixture failed\n");
    return;
  }
  std::printf("\nSound starting 2 s after the picture: sound minus picture at the flash, ms\n");
  const Spread in = SpreadOf(sound_picture::SoundMinusPicture(sound_picture::ReadMarks(input), 3.0));
  std::printf("%-28s %+8.1f (n=%zu)\n", "source (MKV)", in.mean * 1000, in.count);
  const struct {
    const char* name;
    const char* ext;
    const char* video;
    const char* audio;
  } outs[] = {{"AVI mpeg4+mp3 (1600)", ".avi", "mpeg4", "libmp3lame"},
              {"AVI mpeg4+ac3", ".avi", "mpeg4", "ac3"},
              {"AVI msmpeg4+pcm", ".avi", "msmpeg4", "pcm_s16le"},
              {"MP4 mpeg4+aac", ".mp4", "mpeg4", "aac"}};
  int n = 0;
  for (const auto& t : outs) {
    engine::TOutputOptions o = Output(dir + "/late_out" + std::to_string(n++) + t.ext);
    o.VideoCodec = t.video;
    o.AudioCodec = t.audio;
    o.FrameRate = "25";
    const Spread out = Convert(input, o)
                           ? SpreadOf(sound_picture::SoundMinusPicture(sound_picture::ReadMarks(o.FileName), 3.0))
                           : Spread{};
    std::printf("%-28s %+8.1f (n=%zu)\n", t.name, out.mean * 1000, out.count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp fills the Xs in place, so the pattern must be a writable array. If no folder can be
  // made, the program exits with 1 before any fixture.
  char pattern[] = "/tmp/shape_and_sync.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  av_log_set_level(AV_LOG_ERROR);
  std::vector<std::string> parts(argv + 1, argv + argc);
  // With no names, all four parts run in order. An unknown name is skipped without a word, and a
  // repeated one runs again in the same folder.
  if (parts.empty()) parts = {"shape", "fit", "sync", "late"};
  for (const std::string& p : parts) {
    if (p == "shape")
      Shape(dir);
    else if (p == "fit")
      Fit(dir);
    else if (p == "sync")
      Sync(dir);
    else if (p == "late")
      Late(dir);
  }
  // Removes the folder with every fixture and output. The exit status is 0 even when rows failed,
  // and those failures show only in the printed tables.
  std::filesystem::remove_all(dir);
  return 0;
}
