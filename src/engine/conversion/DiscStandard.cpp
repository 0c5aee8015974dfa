/*
 * Checks an output's own settings against its disc target and builds the refusal sentence that
 * names the value and the standard. Video is checked for a fixed or highest bitrate and, on VCD
 * only, for a frame rate that MPEG-1 can carry. Sound is checked for the sample rate and, for MP2
 * sound, for the layer II bitrate. Small helpers format bitrates, rates and lists and pick the
 * sentence's article.
 */
#include "engine/conversion/DiscStandard.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/conversion/EncoderChoice.h"

namespace engine {

namespace {

// MPEG audio layer II at the MPEG-1 sample rates (those of VCD and SVCD), kbit/s.
constexpr int kLayer2Kbps[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
// The sample rates of all three standards' sound (MPEG-1 layer II, AC-3).
constexpr int kDiscSampleRates[] = {32000, 44100, 48000};
// MPEG-1 video's frame rates.
constexpr AVRational kMpeg1Rates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                      {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};

std::string Kbps(int64_t bitsPerSecond) {
  char text[32];
  // Shown in kbit/s, so 1150000 becomes "1150 kbps".
  std::snprintf(text, sizeof text, "%g kbps", bitsPerSecond / 1000.0);
  return text;
}

template <typename Range, typename Show>
std::string List(const Range& values, Show show) {
  // Joins with ", " and puts " and " before the last item, so {32000, 44100, 48000} becomes
  // "32000, 44100 and 48000".
  std::string text;
  const auto count = static_cast<size_t>(std::size(values));
  size_t i = 0;
  for (const auto& v : values) {
    if (i > 0) text += i + 1 == count ? " and " : ", ";
    text += show(v);
    ++i;
  }
  return text;
}

std::string RateText(AVRational r) {
  char text[32];
  // Five significant digits, so 30000/1001 is shown as "29.97".
  std::snprintf(text, sizeof text, "%.5g", av_q2d(r));
  return text;
}

// Gives "An NTSC VCD" and "A PAL VCD".
std::string Article(const DiscTargetSettings& disc) { return disc.norm == ntNTSC ? "An " : "A "; }

std::string Lowered(std::string sentenceStart) {
  // Expects a nonempty text that starts with an uppercase ASCII letter, as Article's output does;
  // "A PAL VCD" becomes "a PAL VCD".
  sentenceStart[0] = static_cast<char>(sentenceStart[0] - 'A' + 'a');
  return sentenceStart;
}

}  // namespace

std::string DiscStandardName(const DiscTargetSettings& disc) {
  const TOptionTargetType t = disc.target;
  // Any other target, ttIgnore included, has no name.
  const char* name = t == ttVCD ? "VCD" : t == ttSVCD ? "SVCD" : t == ttDVD ? "DVD" : nullptr;
  if (!name) return {};
  return std::string(disc.norm == ntNTSC ? "NTSC " : "PAL ") + name;
}

std::string DiscVideoConflict(const TOutputOptions& out, const DiscTargetSettings& disc) {
  // With no target there is nothing to conflict with.
  if (disc.target == ttIgnore) return {};
  const std::string standard = Article(disc) + DiscStandardName(disc);
  if (out.VideoBitrate > 0) {
    // The rate is fixed when minRate equals maxRate and is positive, and then only exactly that
    // bitrate passes.
    if (disc.minRate > 0 && disc.minRate == disc.maxRate && out.VideoBitrate != disc.videoBitrate) {
      return standard + " has a fixed video bitrate of " + Kbps(disc.videoBitrate) + "; the video bitrate " +
             Kbps(out.VideoBitrate) + " set for " + out.FileName + " cannot be used";
    }
    // A fixed rate that matched also passes here, since it equals maxRate.
    if (out.VideoBitrate > disc.maxRate) {
      return standard + " takes a video bitrate of at most " + Kbps(disc.maxRate) + "; the video bitrate " +
             Kbps(out.VideoBitrate) + " set for " + out.FileName + " is above it";
    }
  }
  AVRational rate{};
  // Only VCD is checked here, and a frame rate that does not parse is left unchecked.
  if (disc.target == ttVCD && !out.FrameRate.empty() && ParseFrameRate(out.FrameRate, rate)) {
    // The encoder moves a rate to the nearest one it lists, and its list also holds rates that
    // only some players know (10, 12, 15 fps), which it then refuses for MPEG-1.
    const AVCodec* encoder = avcodec_find_encoder_by_name(disc.videoEncoder);
    // When the encoder is not found, the rate as given is compared instead.
    const AVRational fitted = encoder ? FitFrameRate(encoder, rate) : rate;
    // av_cmp_q compares values, not fields, so 50/2 matches 25/1.
    const bool carried = std::any_of(std::begin(kMpeg1Rates), std::end(kMpeg1Rates),
                                     [fitted](AVRational r) { return av_cmp_q(r, fitted) == 0; });
    if (!carried) {
      return standard + " takes the frame rates " + List(kMpeg1Rates, RateText) + "; the frame rate " + RateText(rate) +
             " set for " + out.FileName + " cannot be used";
    }
  }
  return {};
}

std::string DiscAudioConflict(const TOutputOptions& out, const DiscTargetSettings& disc) {
  if (disc.target == ttIgnore) return {};
  const std::string standard = Article(disc) + DiscStandardName(disc);
  // A rate that is not set (negative) or is 0 skips this check.
  if (out.AudioSampleRate > 0 && std::find(std::begin(kDiscSampleRates), std::end(kDiscSampleRates),
                                           out.AudioSampleRate) == std::end(kDiscSampleRates)) {
    return standard + " takes the sample rates " + List(kDiscSampleRates, [](int hz) { return std::to_string(hz); }) +
           " Hz; the sample rate " + std::to_string(out.AudioSampleRate) + " Hz set for " + out.FileName +
           " cannot be used";
  }
  // Checked only off DVD and only when no audio codec is set, so the target's own MP2 encoder
  // applies. The division truncates, so 192000 and 192500 both look up 192.
  if (out.AudioBitrate > 0 && disc.target != ttDVD && out.AudioCodec.empty() &&
      std::find(std::begin(kLayer2Kbps), std::end(kLayer2Kbps), out.AudioBitrate / 1000) == std::end(kLayer2Kbps)) {
    return "The MP2 sound of " + Lowered(standard) + " takes the bitrates " +
           List(kLayer2Kbps, [](int kbps) { return std::to_string(kbps); }) + " kbps; the audio bitrate " +
           Kbps(out.AudioBitrate) + " set for " + out.FileName + " cannot be used";
  }
  return {};
}

}  // namespace engine
