#include "engine/TaskConversion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/AvHandles.h"
#include "engine/ConversionStages.h"
#include "engine/DiscStandard.h"
#include "engine/DisplayRotation.h"
#include "engine/EncoderChoice.h"
#include "engine/FFLogger.h"
#include "engine/FFmpegError.h"
#include "engine/FilterChain.h"
#include "engine/FrameQueue.h"
#include "engine/InputCompleteness.h"
#include "engine/MediaInput.h"
#include "engine/OutputSettings.h"
#include "engine/PictureGeometry.h"
#include "engine/PreviewScaler.h"
#include "engine/VideoSync.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace engine {

namespace {

constexpr int kPreviewMaxWidth = 320;
constexpr int kPreviewMaxHeight = 240;
// After a stop the encoders' rest and the trailer are still written so that the output plays;
// writing that takes longer than this is given up.
constexpr auto kStopGrace = std::chrono::seconds(10);
// Frames waiting between two stages: enough to ride out one slow frame, few enough that a large
// picture costs little memory.
constexpr std::size_t kDecodedPictures = 4;
constexpr std::size_t kFilteredPictures = 4;
constexpr std::size_t kDecodedSounds = 8;

// A filtered picture with its time in output frame slots and its length in slots (at most 1).
struct TimedFrame {
  FramePtr frame;
  double slot = 0;
  double duration = 1;
};

// Everything that belongs to one converted stream: decoder, filters, encoder, output stream.
// The decoder belongs to the converting thread, the filters to the stream's filtering stage,
// the encoder to its encoding stage: the same thread, or threads of their own linked by the
// queues.
struct StreamPath {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVStream* input = nullptr;
  std::string subject;  // "<file>, stream #n (video)" for messages
  const AVCodec* encoderCodec = nullptr;
  CodecContextPtr decoder;
  CodecContextPtr encoder;
  AVStream* output = nullptr;
  FilterChain filters;
  std::string filterTail;  // the filters after the source, fixed once the output is decided
  UprightTurn upright;     // turns the stored picture as its display matrix asks
  SizeStep sizeStep;       // the encoder takes multiples of this
  FramePtr filtered;       // the filtering stage's
  PacketPtr encoded;       // the encoding stage's
  // Set when the stages run side by side: decoded frames to the filtering stage, filtered
  // pictures to the encoding stage.
  std::unique_ptr<FrameQueue<FramePtr>> decodedQueue;
  std::unique_ptr<FrameQueue<TimedFrame>> filteredQueue;

  // What the filter chain was built for; a decoded frame that differs rebuilds it.
  int inWidth = 0, inHeight = 0, inFormat = -1, inSampleRate = 0;
  AVChannelLayout inLayout{};

  // Video
  int outWidth = 0, outHeight = 0;
  AVPixelFormat outFormat = AV_PIX_FMT_NONE;
  AVRational frameRate{0, 1};
  std::unique_ptr<VideoSync> sync;
  FramePtr lastFrame;
  double lastSlot = -1;

  // Audio
  int64_t rescaleLast = AV_NOPTS_VALUE;
  int64_t nextAudioPts = AV_NOPTS_VALUE;

  StreamPath() = default;
  StreamPath(const StreamPath&) = delete;
  StreamPath& operator=(const StreamPath&) = delete;
  ~StreamPath() { av_channel_layout_uninit(&inLayout); }
};

// 0 = as many as FFmpeg finds suitable, as the command-line tool leaves it.
int ThreadLimit(int maxThreads) { return maxThreads <= 0 ? 0 : std::max(1, std::min(maxThreads, av_cpu_count())); }

std::string ThreadsOption(int maxThreads) {
  const int limit = ThreadLimit(maxThreads);
  return limit == 0 ? "auto" : std::to_string(limit);
}

VideoSync::Mode SyncModeFor(const AVOutputFormat* muxer, const AVFormatContext* input) {
  if (std::string(muxer->name) == "avi") return VideoSync::Mode::VariableRate;
  if (muxer->flags & AVFMT_VARIABLE_FPS) {
    return (muxer->flags & AVFMT_NOTIMESTAMPS) ? VideoSync::Mode::Passthrough : VideoSync::Mode::VariableRate;
  }
  // A file of one stream keeps its first frame's time instead of filling up to it.
  return input->nb_streams == 1 ? VideoSync::Mode::ConstantRateFromFirst : VideoSync::Mode::ConstantRate;
}

class TaskConverter {
 public:
  TaskConverter(const TInputOptions& in, const TOutputOptions& out, const ConversionControl& control,
                ConversionProgress& progress)
      : in_(in), out_(out), control_(control), progress_(progress), convertingThread_(std::this_thread::get_id()) {
    stopFn_ = [this] { return control_.stopRequested && control_.stopRequested(); };
  }

  ConversionResult Run();

 private:
  bool Stopping() const { return stopFn_(); }
  bool OutputWriteInterrupted();
  static int OutputInterruptCallback(void* opaque) {
    return static_cast<TaskConverter*>(opaque)->OutputWriteInterrupted() ? 1 : 0;
  }
  int ThreadBound() const { return ThreadLimit(control_.maxCodecThreads); }
  // Any thread. The first failure is the task's error; it ends every stage.
  bool Fail(const std::string& message) {
    {
      std::lock_guard lock(errorMutex_);
      if (error_.empty()) error_ = message;
    }
    failed_.store(true);
    CancelHandOvers();
    return false;
  }
  bool FailAv(const std::string& step, const std::string& subject, int err) {
    return Fail(AvErrorMessage(step, subject, err));
  }
  // A codec's failure, in the codec's own words when it logged why on the failing thread.
  bool FailCodec(const std::string& step, const StreamPath& s, const AVCodecContext* codec, int err) {
    const ThreadLogCapture* capture = ThreadLogCapture::Current();
    const std::string logged = capture ? capture->LinesOf(codec, codec ? codec->priv_data : nullptr) : std::string();
    return Fail(AvErrorMessage(step, s.subject, err, logged));
  }

  bool OpenInput();
  bool OpenOutputContext();
  bool SelectStreams();
  bool OpenDecoder(StreamPath& s);
  bool SetUpVideo(StreamPath& s);
  bool SetUpAudio(StreamPath& s);
  bool BuildVideoFilters(StreamPath& s, int width, int height, int format, AVRational sar);
  bool BuildAudioFilters(StreamPath& s, int sampleRate, int format, const AVChannelLayout& layout);
  bool AddOutputStream(StreamPath& s);
  bool OpenOutputFile();
  bool Transcode();
  int CoreShare() const;
  bool StartStages(StageThreads& threads);
  void FilterStage(StreamPath& s);
  void EncodeStage(StreamPath& s);
  void PausePoint();
  bool PollStop();
  void BeginStop();
  void CancelHandOvers();
  bool DecodePacket(StreamPath& s, const AVPacket* packet);
  bool HandToFilters(StreamPath& s, AVFrame* frame);
  bool EndStream(StreamPath& s);
  bool FilterFrame(StreamPath& s, AVFrame* frame);
  bool DrainFilters(StreamPath& s);
  bool HandToEncoder(StreamPath& s, AVFrame* frame);
  bool EncodeVideo(StreamPath& s, AVFrame* frame, double slot, double duration);
  bool EncodeVideoCopies(StreamPath& s, const VideoSync::Decision& d, AVFrame* current);
  bool SendToEncoder(StreamPath& s, AVFrame* frame);
  bool WritePacket(const StreamPath& s, AVPacket* pkt);
  bool FinishFilters(StreamPath& s);
  bool FinishEncoding(StreamPath& s);
  bool WriteTrailer();
  void UpdateProgress(bool final);
  void OfferPreview(const AVFrame* frame);
  void RemoveOutput();
  void NoteRead(const AVPacket& packet);
  std::string EndedEarlyWarning() const;
  std::string NothingConvertedError() const;

  const TInputOptions& in_;
  const TOutputOptions& out_;
  const ConversionControl& control_;
  ConversionProgress& progress_;
  std::function<bool()> stopFn_;
  const std::thread::id convertingThread_;
  ThreadLogCapture logCapture_;  // the converting thread's lines

  std::mutex errorMutex_;
  std::string error_;            // read by the converting thread once the stages have ended
  std::atomic<bool> failed_{false};
  bool stopped_ = false;         // the converting thread's
  std::atomic<bool> stopping_{false};  // the stop the converting thread saw, for the stages
  PauseGate pauseGate_;
  std::mutex outputMutex_;       // the output context and what is measured of it while stages write
  InputContextPtr input_;
  OutputContextPtr output_;
  const AVOutputFormat* muxer_ = nullptr;
  bool outputFileCreated_ = false;
  bool headerWritten_ = false;
  DiscTargetSettings target_;
  std::unique_ptr<StreamPath> video_;
  std::unique_ptr<StreamPath> audio_;
  std::vector<StreamPath*> byInputIndex_;
  int64_t inputOffset_ = 0;  // microseconds added to input times so that the input starts at 0
  PacketPtr packet_;
  FramePtr decoded_;
  PreviewScaler preview_;
  int64_t outputEnd_ = 0;  // microseconds of output written; under outputMutex_ while the stages run
  std::vector<int64_t> readEnds_;  // per input stream: microseconds read, from the input's start
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point stopSeenAt_{};  // when the output's interrupt first saw the stop
};

// Called by FFmpeg before output writes, on the thread that writes. Only the converting thread
// asks the caller; the stages go by the stop it saw.
bool TaskConverter::OutputWriteInterrupted() {
  const bool stop = std::this_thread::get_id() == convertingThread_ ? Stopping() : stopping_.load();
  if (!stop) return false;
  const auto now = std::chrono::steady_clock::now();
  if (stopSeenAt_ == std::chrono::steady_clock::time_point{}) stopSeenAt_ = now;
  return now - stopSeenAt_ > kStopGrace;
}

ConversionResult TaskConverter::Run() {
  ConversionResult result;
  started_ = std::chrono::steady_clock::now();
  progress_.CurrentDuration.store(0);
  progress_.TotalDuration.store(0);
  progress_.CurrentSize.store(0);
  progress_.FrameNumber.store(0);
  progress_.FPS.store(0);
  progress_.BitRate.store(0);
  progress_.Quality.store(0);
  std::string invalid = ValidateOutput(in_, out_);
  if (!invalid.empty()) {
    result.error = invalid;
    return result;
  }
  packet_.reset(av_packet_alloc());
  decoded_.reset(av_frame_alloc());
  if (!packet_ || !decoded_) {
    result.error = AvErrorMessage("Allocating frames", in_.FileName, AVERROR(ENOMEM));
    return result;
  }

  bool ok = OpenInput() && OpenOutputContext() && SelectStreams() && OpenOutputFile() && Transcode() &&
            WriteTrailer();
  if (!ok && Stopping() && error_.empty()) stopped_ = true;
  // A failure while finishing a stopped task (flushing the encoders, writing the trailer) leaves
  // a broken output: it is reported as the task's error like any other.
  if (!ok && (!stopped_ || !error_.empty())) {
    stopped_ = false;
    result.error = error_.empty() ? "Converting " + in_.FileName + " failed" : error_;
    RemoveOutput();
    return result;
  }
  if (stopped_ && !headerWritten_) {
    // Broken off before anything was written: nothing playable to keep.
    RemoveOutput();
  }
  if (!stopped_) {
    // A file without the picture or the sound it was to hold is no result, however it ended.
    result.error = NothingConvertedError();
    if (!result.error.empty()) {
      RemoveOutput();
      return result;
    }
  }
  UpdateProgress(true);
  result.warning = EndedEarlyWarning();
  result.finished = !stopped_;
  result.stopped = stopped_;
  return result;
}

bool TaskConverter::OpenInput() {
  OpenedInput opened = OpenMediaInput(in_.FileName, in_.FileFormat, &stopFn_);
  if (!opened.context) {
    if (Stopping()) {
      stopped_ = true;
      return false;
    }
    return Fail(opened.error);
  }
  input_ = std::move(opened.context);
  readEnds_.assign(input_->nb_streams, 0);
  if (input_->start_time != AV_NOPTS_VALUE) inputOffset_ = -input_->start_time;
  progress_.TotalDuration.store(input_->duration > 0 ? input_->duration : 0);
  return true;
}

bool TaskConverter::OpenOutputContext() {
  std::string error;
  muxer_ = ChooseMuxer(out_, error);
  if (!muxer_) return Fail(error);
  AVFormatContext* raw = nullptr;
  int err = avformat_alloc_output_context2(&raw, muxer_, nullptr, out_.FileName.c_str());
  if (err < 0) return FailAv("Preparing the output", out_.FileName, err);
  output_.reset(raw);

  if (out_.TargetType != ttIgnore) {
    AVRational sourceRate{0, 1};
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
      const AVStream* st = input_->streams[i];
      if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(st)) {
        sourceRate = st->r_frame_rate;
        break;
      }
    }
    target_ = DiscTarget(out_.TargetType, DecideNorm(out_.NormType, sourceRate, out_.NormDefault));
  }
  return true;
}

bool TaskConverter::SelectStreams() {
  byInputIndex_.assign(input_->nb_streams, nullptr);
  const bool muxerTakesVideo =
      muxer_->video_codec != AV_CODEC_ID_NONE &&
      // Audio containers name a picture codec for cover art; that is no video to convert.
      ((muxer_->video_codec != AV_CODEC_ID_PNG && muxer_->video_codec != AV_CODEC_ID_MJPEG) || !out_.VideoCodec.empty());
  const bool wantVideo = !out_.DisableVideo && (muxerTakesVideo || !out_.VideoCodec.empty());
  const bool wantAudio = !out_.DisableAudio && (muxer_->audio_codec != AV_CODEC_ID_NONE || !out_.AudioCodec.empty());

  // As the command-line tool picks: the largest picture, the most channels.
  int bestVideo = -1, bestAudio = -1;
  int64_t bestArea = 0;
  int bestChannels = 0;
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    const AVStream* st = input_->streams[i];
    if (!IsDecodableStream(st)) continue;
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(st)) {
      const int64_t area = static_cast<int64_t>(par->width) * par->height;
      if (area > bestArea) {
        bestArea = area;
        bestVideo = static_cast<int>(i);
      }
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->ch_layout.nb_channels > bestChannels) {
      bestChannels = par->ch_layout.nb_channels;
      bestAudio = static_cast<int>(i);
    }
  }

  auto make = [this](int index, AVMediaType type) {
    auto s = std::make_unique<StreamPath>();
    s->type = type;
    s->input = input_->streams[index];
    s->subject = in_.FileName + ", stream #" + std::to_string(index) + (type == AVMEDIA_TYPE_VIDEO ? " (video)" : " (audio)");
    byInputIndex_[index] = s.get();
    return s;
  };
  if (wantVideo && bestVideo >= 0) {
    video_ = make(bestVideo, AVMEDIA_TYPE_VIDEO);
    if (!OpenDecoder(*video_) || !SetUpVideo(*video_)) return false;
  }
  if (wantAudio && bestAudio >= 0) {
    audio_ = make(bestAudio, AVMEDIA_TYPE_AUDIO);
    if (!OpenDecoder(*audio_) || !SetUpAudio(*audio_)) return false;
  }
  if (!video_ && !audio_) {
    return Fail(in_.FileName + " holds no " +
                (wantVideo && wantAudio ? "audio or video" : wantAudio ? "audio" : "video") +
                " stream to convert into " + out_.FileName);
  }
  return true;
}

bool TaskConverter::OpenDecoder(StreamPath& s) {
  const AVCodec* codec = avcodec_find_decoder(s.input->codecpar->codec_id);
  if (!codec) return Fail("No decoder for " + s.subject);
  s.decoder.reset(avcodec_alloc_context3(codec));
  if (!s.decoder) return FailAv("Preparing the decoder", s.subject, AVERROR(ENOMEM));
  int err = avcodec_parameters_to_context(s.decoder.get(), s.input->codecpar);
  if (err < 0) return FailAv("Preparing the decoder", s.subject, err);
  s.decoder->pkt_timebase = s.input->time_base;
  if (s.type == AVMEDIA_TYPE_VIDEO) s.decoder->framerate = av_guess_frame_rate(input_.get(), s.input, nullptr);
  Dictionary options;
  err = options.set("threads", ThreadsOption(control_.maxCodecThreads).c_str());
  if (err < 0) return FailAv("Preparing the decoder", s.subject, err);
  err = avcodec_open2(s.decoder.get(), codec, options.get());
  if (err < 0) return FailCodec(std::string("Opening the decoder ") + codec->name, s, s.decoder.get(), err);
  return true;
}

bool TaskConverter::BuildVideoFilters(StreamPath& s, int width, int height, int format, AVRational sar) {
  char args[512];
  const AVRational tb = s.input->time_base;
  const AVRational fr = av_guess_frame_rate(input_.get(), s.input, nullptr);
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", width, height,
                format, tb.num, tb.den, sar.num > 0 ? sar.num : 0, sar.num > 0 ? sar.den : 1);
  std::string source = args;
  if (fr.num > 0 && fr.den > 0) source += ":frame_rate=" + std::to_string(fr.num) + "/" + std::to_string(fr.den);

  // As the ffmpeg tool does: turned upright first, so that the output's size applies to the
  // upright picture and the output needs no display matrix.
  std::string chain = s.upright.filters;
  const int uprightWidth = s.upright.swapsSides ? height : width;
  const int uprightHeight = s.upright.swapsSides ? width : height;
  for (const std::string& part :
       {FitFilter(uprightWidth, uprightHeight, s.outWidth, s.outHeight, s.sizeStep), s.filterTail}) {
    if (!part.empty()) chain += (chain.empty() ? "" : ",") + part;
  }
  int err = BuildFilterChain(s.filters, true, source, chain, ThreadBound());
  if (err < 0) return FailAv("Setting up the video filters", s.subject, err);
  s.inWidth = width;
  s.inHeight = height;
  s.inFormat = format;
  return true;
}

bool TaskConverter::SetUpVideo(StreamPath& s) {
  const AVCodecContext* dec = s.decoder.get();
  std::string name;
  const AVCodec* codec =
      FindEncoder(out_.VideoCodec, target_.videoEncoder, muxer_, out_.FileName, AVMEDIA_TYPE_VIDEO, name);
  if (!codec) {
    return Fail("Opening the video encoder failed for " + s.subject + ": this FFmpeg has no video encoder \"" + name +
                "\" (needed for " + out_.FileName + ")");
  }
  s.encoderCodec = codec;
  if (const std::string conflict = DiscVideoConflict(out_, target_); !conflict.empty()) {
    return Fail("Converting failed for " + s.subject + ": " + conflict);
  }

  AVPixelFormat source = dec->pix_fmt != AV_PIX_FMT_NONE ? dec->pix_fmt
                                                         : static_cast<AVPixelFormat>(s.input->codecpar->format);
  if (source == AV_PIX_FMT_NONE) return Fail("Unknown picture format in " + s.subject);
  const AVPixelFormat chosen = ChoosePixelFormat(codec, source);
  s.outFormat = chosen;

  s.upright = UprightFilters(StreamDisplayMatrix(s.input));
  int width = s.upright.swapsSides ? dec->height : dec->width;
  int height = s.upright.swapsSides ? dec->width : dec->height;
  if (target_.width > 0) {
    width = target_.width;
    height = target_.height;
  }
  if (!out_.FrameSize.empty() && !ParseFrameSize(out_.FrameSize, width, height)) {
    return Fail("Invalid frame size \"" + out_.FrameSize + "\" for " + out_.FileName);
  }
  // Encoders such as x264 refuse 4:2:0 pictures of odd sizes; others take any size.
  s.sizeStep = EncoderSizeStep(codec, chosen);
  RoundDownToStep(s.sizeStep, width, height);
  s.outWidth = width;
  s.outHeight = height;
  s.filterTail = std::string("format=pix_fmts=") + av_get_pix_fmt_name(chosen);
  if (!BuildVideoFilters(s, dec->width, dec->height, source, dec->sample_aspect_ratio)) return false;

  AVRational rate{0, 1};
  if (!out_.FrameRate.empty()) {
    if (!ParseFrameRate(out_.FrameRate, rate)) return Fail("Invalid frame rate \"" + out_.FrameRate + "\"");
  } else if (target_.frameRate.num > 0) {
    rate = target_.frameRate;
  } else {
    rate = av_buffersink_get_frame_rate(s.filters.sink);
  }
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
  rate = FitFrameRate(codec, rate);
  s.frameRate = rate;

  s.encoder.reset(avcodec_alloc_context3(codec));
  if (!s.encoder) return FailAv("Preparing the video encoder", s.subject, AVERROR(ENOMEM));
  AVCodecContext* enc = s.encoder.get();
  AVFilterContext* sink = s.filters.sink;
  enc->width = av_buffersink_get_w(sink);
  enc->height = av_buffersink_get_h(sink);
  enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink));
  enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(sink);
  if (!out_.FrameAspectRatio.empty()) {
    AVRational dar{};
    if (!ParseAspect(out_.FrameAspectRatio, dar)) return Fail("Invalid aspect ratio \"" + out_.FrameAspectRatio + "\"");
    // The display shape is reached through the pixel shape; no bars are added.
    enc->sample_aspect_ratio = av_mul_q(dar, AVRational{enc->height, enc->width});
    av_reduce(&enc->sample_aspect_ratio.num, &enc->sample_aspect_ratio.den, enc->sample_aspect_ratio.num,
              enc->sample_aspect_ratio.den, 255);
  }
  enc->time_base = av_inv_q(rate);
  enc->framerate = rate;
  if (out_.VideoBitrate > 0) {
    enc->bit_rate = out_.VideoBitrate;
  } else if (target_.videoBitrate > 0) {
    enc->bit_rate = target_.videoBitrate;
  }
  if (muxer_->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A tag the container does not file under this codec is left out rather than refused.
  if (const unsigned tag = AcceptedCodecTag(out_.VideoTag, muxer_, codec->id)) enc->codec_tag = tag;

  Dictionary options;
  int err = options.set("threads", ThreadsOption(control_.maxCodecThreads).c_str());
  if (out_.TargetType != ttIgnore) {
    if (err >= 0) err = options.set("g", target_.gopSize);
    if (err >= 0) err = options.set("maxrate", target_.maxRate);
    if (err >= 0) err = options.set("minrate", target_.minRate);
    if (err >= 0) err = options.set("bufsize", target_.bufferSize);
    if (err >= 0 && target_.scanOffset) err = options.set("scan_offset", 1);
  }
  if (err < 0) return FailAv("Preparing the video encoder", s.subject, err);
  err = avcodec_open2(enc, codec, options.get());
  if (err < 0) return FailCodec(std::string("Opening the video encoder ") + codec->name, s, enc, err);
  s.sync = std::make_unique<VideoSync>(SyncModeFor(muxer_, input_.get()));
  return AddOutputStream(s);
}

bool TaskConverter::BuildAudioFilters(StreamPath& s, int sampleRate, int format, const AVChannelLayout& layout) {
  AVChannelLayout known{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0) {
    av_channel_layout_default(&known, std::max(1, layout.nb_channels));
  } else if (av_channel_layout_copy(&known, &layout) < 0) {
    return FailAv("Setting up the audio filters", s.subject, AVERROR(ENOMEM));
  }
  const char* formatName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
  if (!formatName) {
    av_channel_layout_uninit(&known);
    return Fail("Unknown sample format in " + s.subject);
  }
  const std::string source = "time_base=1/" + std::to_string(sampleRate) + ":sample_rate=" + std::to_string(sampleRate) +
                             ":sample_fmt=" + formatName + ":channel_layout=" + ChannelLayoutText(known);
  av_channel_layout_uninit(&known);
  int err = BuildFilterChain(s.filters, false, source, s.filterTail, ThreadBound());
  if (err < 0) return FailAv("Setting up the audio filters", s.subject, err);
  s.inSampleRate = sampleRate;
  s.inFormat = format;
  av_channel_layout_uninit(&s.inLayout);
  if (av_channel_layout_copy(&s.inLayout, &layout) < 0) return FailAv("Setting up the audio filters", s.subject, AVERROR(ENOMEM));
  if (s.encoder && !(s.encoderCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && s.encoder->frame_size > 0) {
    av_buffersink_set_frame_size(s.filters.sink, static_cast<unsigned>(s.encoder->frame_size));
  }
  return true;
}

bool TaskConverter::SetUpAudio(StreamPath& s) {
  const AVCodecContext* dec = s.decoder.get();
  std::string name;
  const AVCodec* codec =
      FindEncoder(out_.AudioCodec, target_.audioEncoder, muxer_, out_.FileName, AVMEDIA_TYPE_AUDIO, name);
  if (!codec) {
    return Fail("Opening the audio encoder failed for " + s.subject + ": this FFmpeg has no audio encoder \"" + name +
                "\" (needed for " + out_.FileName + ")");
  }
  s.encoderCodec = codec;
  if (const std::string conflict = DiscAudioConflict(out_, target_); !conflict.empty()) {
    return Fail("Converting failed for " + s.subject + ": " + conflict);
  }

  std::string tail;
  if (out_.AudioVolume >= 0 && out_.AudioVolume != 256) {
    char volume[64];
    std::snprintf(volume, sizeof volume, "volume=%f,", out_.AudioVolume / 256.0);
    tail += volume;
  }
  const std::string constraints =
      AudioFormatConstraints(codec, out_.AudioSampleRate > 0 ? out_.AudioSampleRate : target_.sampleRate,
                             out_.AudioChannels > 0 ? out_.AudioChannels : target_.channels);
  tail += constraints.empty() ? "anull" : "aformat=" + constraints;
  s.filterTail = tail;
  if (!BuildAudioFilters(s, dec->sample_rate, dec->sample_fmt, dec->ch_layout)) return false;

  s.encoder.reset(avcodec_alloc_context3(codec));
  if (!s.encoder) return FailAv("Preparing the audio encoder", s.subject, AVERROR(ENOMEM));
  AVCodecContext* enc = s.encoder.get();
  AVFilterContext* sink = s.filters.sink;
  enc->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(sink));
  enc->sample_rate = av_buffersink_get_sample_rate(sink);
  int err = av_buffersink_get_ch_layout(sink, &enc->ch_layout);
  if (err < 0) return FailAv("Setting up the audio filters", s.subject, err);
  enc->time_base = AVRational{1, enc->sample_rate};
  if (out_.AudioBitrate > 0) {
    enc->bit_rate = out_.AudioBitrate;
  } else if (target_.audioBitrate > 0) {
    enc->bit_rate = target_.audioBitrate;
  }
  if (muxer_->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const unsigned tag = AcceptedCodecTag(out_.AudioTag, muxer_, codec->id)) enc->codec_tag = tag;
  Dictionary options;
  err = options.set("threads", ThreadsOption(control_.maxCodecThreads).c_str());
  if (err < 0) return FailAv("Preparing the audio encoder", s.subject, err);
  err = avcodec_open2(enc, codec, options.get());
  if (err < 0) return FailCodec(std::string("Opening the audio encoder ") + codec->name, s, enc, err);
  // Encoders of fixed-size frames (AAC, MP2, AC-3, AMR, ...) get exactly that many samples.
  if (!(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && enc->frame_size > 0) {
    av_buffersink_set_frame_size(sink, static_cast<unsigned>(enc->frame_size));
  }
  return AddOutputStream(s);
}

bool TaskConverter::AddOutputStream(StreamPath& s) {
  s.output = avformat_new_stream(output_.get(), nullptr);
  if (!s.output) return FailAv("Adding a stream to the output", out_.FileName, AVERROR(ENOMEM));
  int err = avcodec_parameters_from_context(s.output->codecpar, s.encoder.get());
  if (err < 0) return FailAv("Adding a stream to the output", out_.FileName, err);
  s.output->time_base = s.encoder->time_base;
  // The encoder's own stream facts, such as its coded-picture-buffer size, which the MPEG
  // muxers write into their system headers, as the ffmpeg tool hands them on.
  const AVCodecContext* enc = s.encoder.get();
  for (int i = 0; i < enc->nb_coded_side_data; ++i) {
    const AVPacketSideData& sd = enc->coded_side_data[i];
    uint8_t* data = av_stream_new_side_data(s.output, sd.type, sd.size);
    if (!data) return FailAv("Adding a stream to the output", out_.FileName, AVERROR(ENOMEM));
    std::memcpy(data, sd.data, sd.size);
  }
  if (s.type == AVMEDIA_TYPE_VIDEO) {
    s.output->avg_frame_rate = s.frameRate;
    s.output->sample_aspect_ratio = s.encoder->sample_aspect_ratio;
  }
  return true;
}

bool TaskConverter::OpenOutputFile() {
  AVFormatContext* oc = output_.get();
  int err = av_dict_copy(&oc->metadata, input_->metadata, 0);
  if (err < 0) return FailAv("Copying the input's tags", out_.FileName, err);
  oc->max_delay = static_cast<int>((out_.MuxDelay >= 0 ? out_.MuxDelay : 0.7) * AV_TIME_BASE);
  const int packetSize = out_.PacketSize > 0 ? out_.PacketSize : target_.packetSize;
  if (packetSize > 0) oc->packet_size = static_cast<unsigned>(packetSize);

  oc->interrupt_callback = AVIOInterruptCB{&TaskConverter::OutputInterruptCallback, this};
  if (!(muxer_->flags & AVFMT_NOFILE)) {
    // The output may have appeared since the task was checked; a pipe appearing there would
    // block the open until a reader comes.
    const std::string invalid = ValidateOutput(in_, out_);
    if (!invalid.empty()) return Fail(invalid);
    Dictionary options;
    err = options.set("protocol_whitelist", "file");
    if (err < 0) return FailAv("Creating the output file", out_.FileName, err);
    const std::string url = "file:" + out_.FileName;
    err = avio_open2(&oc->pb, url.c_str(), AVIO_FLAG_WRITE, &oc->interrupt_callback, options.get());
    if (err < 0) return FailAv("Creating the output file", out_.FileName, err);
    outputFileCreated_ = true;
  }
  Dictionary muxOptions;
  const int muxRate = out_.MuxRate > 0 ? out_.MuxRate : target_.muxRate;
  if (muxRate > 0) err = muxOptions.set("muxrate", muxRate);
  const double preload = out_.MuxPreload >= 0 ? out_.MuxPreload : target_.preload;
  if (err >= 0 && preload >= 0) err = muxOptions.set("preload", static_cast<int64_t>(preload * AV_TIME_BASE));
  if (err < 0) return FailAv("Writing the header", out_.FileName, err);
  err = avformat_write_header(oc, muxOptions.get());
  if (err < 0) return FailAv("Writing the header", out_.FileName, err);
  headerWritten_ = true;
  return true;
}

// Runs on the converting thread: reads and decodes, and either carries every frame through the
// other stages itself or hands it to the stage threads.
bool TaskConverter::Transcode() {
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s) continue;
    s->filtered.reset(av_frame_alloc());
    s->encoded.reset(av_packet_alloc());
    if (!s->filtered || !s->encoded) return FailAv("Allocating frames", s->subject, AVERROR(ENOMEM));
  }
  StageThreads stages(control_.threadPriority);
  // Whatever way this ends, no stage thread is left waiting for a frame that never comes.
  struct StagesEnd {
    TaskConverter& task;
    StageThreads& threads;
    ~StagesEnd() {
      task.CancelHandOvers();
      threads.Join();
    }
  } stagesEnd{*this, stages};
  if (!StartStages(stages)) return false;

  AVPacket* pkt = packet_.get();
  for (;;) {
    PausePoint();
    if (PollStop()) break;
    int err = av_read_frame(input_.get(), pkt);
    if (err == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (err == AVERROR_EOF) break;
    if (err < 0) {
      if (Stopping()) {
        BeginStop();
        break;
      }
      FailAv("Reading", in_.FileName, err);
      break;
    }
    NoteRead(*pkt);
    StreamPath* s = pkt->stream_index < static_cast<int>(byInputIndex_.size()) ? byInputIndex_[pkt->stream_index] : nullptr;
    if (s) {
      const int64_t offset = av_rescale_q(inputOffset_, AV_TIME_BASE_Q, s->input->time_base);
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
      if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
      const bool ok = DecodePacket(*s, pkt);
      av_packet_unref(pkt);
      if (!ok) break;
      std::lock_guard lock(outputMutex_);
      UpdateProgress(false);
    } else {
      av_packet_unref(pkt);
    }
  }
  // A stopped task skips what the decoders still hold but keeps what the encoders hold.
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (s && !failed_.load() && !EndStream(*s)) break;
  }
  stages.WaitUntilDone([this] { PollStop(); });
  return !failed_.load();
}

// How many cores the task may keep busy: its codecs' thread bound, or all of them.
int TaskConverter::CoreShare() const {
  const int bound = ThreadBound();
  return bound == 0 ? av_cpu_count() : bound;
}

// The stages take threads of their own as the task's share of the cores allows, the converting
// thread reading and decoding on one core: with two cores one thread filters and encodes the
// picture; with three filtering (slice-threaded scaling of a large picture) and encoding each
// take one; with four the sound gets one too, so that its encoder (AAC's above all) no longer
// holds up the decoding. What has no thread of its own runs on the converting thread.
bool TaskConverter::StartStages(StageThreads& threads) {
  const int share = CoreShare();
  auto start = [this, &threads](StreamPath& s, void (TaskConverter::*stage)(StreamPath&)) {
    const std::string error = threads.Start([this, &s, stage] {
      const ThreadLogCapture capture;  // the stage's codecs say why they fail
      try {
        (this->*stage)(s);
      } catch (const std::exception& e) {
        Fail("Converting " + s.subject + " failed: " + e.what());
      }
    });
    return error.empty() || Fail(error);
  };
  if (video_ && share >= 2) {
    StreamPath& v = *video_;
    v.decodedQueue = std::make_unique<FrameQueue<FramePtr>>(kDecodedPictures);
    if (share >= 3) v.filteredQueue = std::make_unique<FrameQueue<TimedFrame>>(kFilteredPictures);
    if (!start(v, &TaskConverter::FilterStage)) return false;
    if (v.filteredQueue && !start(v, &TaskConverter::EncodeStage)) return false;
  }
  if (audio_ && video_ && share >= 4) {
    audio_->decodedQueue = std::make_unique<FrameQueue<FramePtr>>(kDecodedSounds);
    if (!start(*audio_, &TaskConverter::FilterStage)) return false;
  }
  return true;
}

// A stage thread: filters the decoded frames of one stream, and encodes them too when the
// stream has no encoding thread of its own.
void TaskConverter::FilterStage(StreamPath& s) {
  while (std::optional<FramePtr> frame = s.decodedQueue->Pop()) {
    pauseGate_.Pass();
    if (!FilterFrame(s, frame->get())) return;
  }
  if (!failed_.load()) FinishFilters(s);
}

// A stage thread: fits the filtered pictures onto the output rate, encodes and writes them.
void TaskConverter::EncodeStage(StreamPath& s) {
  while (std::optional<TimedFrame> item = s.filteredQueue->Pop()) {
    pauseGate_.Pass();
    if (!EncodeVideo(s, item->frame.get(), item->slot, item->duration)) return;
  }
  if (!failed_.load()) FinishEncoding(s);
}

// The stage threads stand still too while the converting thread waits at the pause point.
void TaskConverter::PausePoint() {
  if (!control_.pausePoint) return;
  pauseGate_.Close();
  struct Reopen {
    PauseGate& gate;
    ~Reopen() { gate.Open(); }
  } reopen{pauseGate_};
  control_.pausePoint();
}

// Converting thread: true when the task is to end now, failed or stopped.
bool TaskConverter::PollStop() {
  if (failed_.load() || stopping_.load()) return true;
  if (!Stopping()) return false;
  BeginStop();
  return true;
}

void TaskConverter::BeginStop() {
  stopped_ = true;
  stopping_.store(true);
  // Frames still on their way are dropped; the encoders still hand over what they hold.
  CancelHandOvers();
}

void TaskConverter::CancelHandOvers() {
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s) continue;
    if (s->decodedQueue) s->decodedQueue->Cancel();
    if (s->filteredQueue) s->filteredQueue->Cancel();
  }
}

bool TaskConverter::DecodePacket(StreamPath& s, const AVPacket* packet) {
  AVCodecContext* dec = s.decoder.get();
  int err = avcodec_send_packet(dec, packet);
  if (err == AVERROR(ENOMEM)) return FailAv("Decoding", s.subject, err);
  // A damaged packet is skipped, as the command-line tool does; the next one decodes again.
  if (err < 0 && err != AVERROR_EOF) return true;
  for (;;) {
    err = avcodec_receive_frame(dec, decoded_.get());
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) break;
    if (err == AVERROR(ENOMEM)) return FailAv("Decoding", s.subject, err);
    if (err < 0) break;
    const bool ok = HandToFilters(s, decoded_.get());
    av_frame_unref(decoded_.get());
    if (!ok) return false;
  }
  return true;
}

// False only when the task failed; a frame refused because the task stops is no failure.
bool TaskConverter::HandToFilters(StreamPath& s, AVFrame* frame) {
  if (!s.decodedQueue) return FilterFrame(s, frame);
  FramePtr item(av_frame_alloc());
  if (!item) return FailAv("Decoding", s.subject, AVERROR(ENOMEM));
  av_frame_move_ref(item.get(), frame);
  return s.decodedQueue->Push(std::move(item), [this] { return PollStop(); }) || !failed_.load();
}

// The converting thread's end of a stream: after it only the stages' own rest remains.
bool TaskConverter::EndStream(StreamPath& s) {
  if (!stopped_ && !DecodePacket(s, nullptr)) return false;
  if (s.decodedQueue) {
    s.decodedQueue->Close();
    return true;
  }
  return FinishFilters(s);
}

bool TaskConverter::FilterFrame(StreamPath& s, AVFrame* frame) {
  if (s.type == AVMEDIA_TYPE_VIDEO) {
    frame->pts = frame->best_effort_timestamp;
    if (frame->width != s.inWidth || frame->height != s.inHeight || frame->format != s.inFormat) {
      // The picture changed shape mid-stream: finish the old chain, then build one for the new shape.
      int err = av_buffersrc_add_frame(s.filters.source, nullptr);
      if (err < 0) return FailAv("Filtering", s.subject, err);
      if (!DrainFilters(s)) return false;
      if (!BuildVideoFilters(s, frame->width, frame->height, frame->format, frame->sample_aspect_ratio)) return false;
    }
  } else {
    const int rate = frame->sample_rate;
    const int64_t ts = frame->best_effort_timestamp;
    if (ts != AV_NOPTS_VALUE) {
      frame->pts = av_rescale_delta(s.input->time_base, ts, AVRational{1, rate}, frame->nb_samples, &s.rescaleLast,
                                    AVRational{1, rate});
    } else {
      frame->pts = s.nextAudioPts == AV_NOPTS_VALUE ? 0 : s.nextAudioPts;
    }
    s.nextAudioPts = frame->pts + frame->nb_samples;
    if (rate != s.inSampleRate || frame->format != s.inFormat ||
        av_channel_layout_compare(&frame->ch_layout, &s.inLayout) != 0) {
      int err = av_buffersrc_add_frame(s.filters.source, nullptr);
      if (err < 0) return FailAv("Filtering", s.subject, err);
      if (!DrainFilters(s)) return false;
      if (!BuildAudioFilters(s, rate, frame->format, frame->ch_layout)) return false;
    }
  }
  int err = av_buffersrc_add_frame_flags(s.filters.source, frame, AV_BUFFERSRC_FLAG_PUSH);
  if (err < 0) return FailAv("Filtering", s.subject, err);
  return DrainFilters(s);
}

bool TaskConverter::DrainFilters(StreamPath& s) {
  AVFrame* frame = s.filtered.get();
  for (;;) {
    int err = av_buffersink_get_frame(s.filters.sink, frame);
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
    if (err < 0) return FailAv("Filtering", s.subject, err);
    bool ok = true;
    if (s.type == AVMEDIA_TYPE_VIDEO) {
      ok = HandToEncoder(s, frame);
    } else {
      frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(s.filters.sink), s.encoder->time_base);
      ok = SendToEncoder(s, frame);
    }
    av_frame_unref(frame);
    if (!ok) return false;
  }
}

// Times the filtered picture in output frame slots while the filters it came from are at hand.
// False only when the task failed.
bool TaskConverter::HandToEncoder(StreamPath& s, AVFrame* frame) {
  const AVRational filterTb = av_buffersink_get_time_base(s.filters.sink);
  const AVRational encTb = s.encoder->time_base;
  double slot;
  if (frame->pts != AV_NOPTS_VALUE) {
    slot = static_cast<double>(frame->pts) * filterTb.num * encTb.den / (static_cast<double>(filterTb.den) * encTb.num);
    // Keep exact midpoints from rounding differently from one frame to the next.
    slot += (slot >= 0 ? 1.0 : -1.0) / (1 << 17);
  } else {
    slot = s.lastSlot + 1;
  }
  s.lastSlot = slot;
  double duration = 1.0;
  const AVRational filterRate = av_buffersink_get_frame_rate(s.filters.sink);
  if (filterRate.num > 0 && filterRate.den > 0) duration = std::min(1.0, 1.0 / (av_q2d(filterRate) * av_q2d(encTb)));

  if (!s.filteredQueue) return EncodeVideo(s, frame, slot, duration);
  TimedFrame item{FramePtr(av_frame_alloc()), slot, duration};
  if (!item.frame) return FailAv("Filtering", s.subject, AVERROR(ENOMEM));
  av_frame_move_ref(item.frame.get(), frame);
  return s.filteredQueue->Push(std::move(item)) || !failed_.load();
}

bool TaskConverter::EncodeVideo(StreamPath& s, AVFrame* frame, double slot, double duration) {
  const VideoSync::Decision d = s.sync->Next(slot, duration);
  if (!EncodeVideoCopies(s, d, frame)) return false;
  OfferPreview(frame);
  if (!s.lastFrame) s.lastFrame.reset(av_frame_alloc());
  if (!s.lastFrame) return FailAv("Encoding", s.subject, AVERROR(ENOMEM));
  av_frame_unref(s.lastFrame.get());
  int err = av_frame_ref(s.lastFrame.get(), frame);
  if (err < 0) return FailAv("Encoding", s.subject, err);
  return true;
}

bool TaskConverter::EncodeVideoCopies(StreamPath& s, const VideoSync::Decision& d, AVFrame* current) {
  for (int i = 0; i < d.copies; ++i) {
    AVFrame* f = (i < d.previousCopies && s.lastFrame && s.lastFrame->buf[0]) ? s.lastFrame.get() : current;
    if (!f) return true;
    f->pts = d.firstPts + i;
    f->pict_type = AV_PICTURE_TYPE_NONE;
    if (!SendToEncoder(s, f)) return false;
  }
  progress_.FrameNumber.store(s.sync->framesOut());
  return true;
}

bool TaskConverter::SendToEncoder(StreamPath& s, AVFrame* frame) {
  AVCodecContext* enc = s.encoder.get();
  int err = avcodec_send_frame(enc, frame);
  if (err < 0 && err != AVERROR_EOF) {
    return FailCodec(std::string("Encoding with ") + s.encoderCodec->name, s, enc, err);
  }
  AVPacket* pkt = s.encoded.get();
  for (;;) {
    err = avcodec_receive_packet(enc, pkt);
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
    if (err < 0) return FailCodec(std::string("Encoding with ") + s.encoderCodec->name, s, enc, err);
    if (s.type == AVMEDIA_TYPE_VIDEO) {
      size_t size = 0;
      if (const uint8_t* q = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &size); q && size >= 4) {
        progress_.Quality.store(AV_RL32(q) / static_cast<double>(FF_QP2LAMBDA));
      }
    }
    pkt->stream_index = s.output->index;
    av_packet_rescale_ts(pkt, enc->time_base, s.output->time_base);
    if (!WritePacket(s, pkt)) return false;
  }
}

// Any stage: the streams' encoders take turns at the output, whose interleaving puts their
// packets in order of time whichever comes first.
bool TaskConverter::WritePacket(const StreamPath& s, AVPacket* pkt) {
  int err = 0;
  {
    std::lock_guard lock(outputMutex_);
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
      outputEnd_ = std::max(outputEnd_, av_rescale_q(ts + pkt->duration, s.output->time_base, AV_TIME_BASE_Q));
    }
    err = av_interleaved_write_frame(output_.get(), pkt);
  }
  if (err < 0) return FailAv("Writing", out_.FileName, err);
  return true;
}

// The filtering stage's end of a stream: what the filters hold goes on unless the task stops.
bool TaskConverter::FinishFilters(StreamPath& s) {
  if (!stopping_.load()) {
    int err = av_buffersrc_add_frame(s.filters.source, nullptr);
    if (err < 0) return FailAv("Filtering", s.subject, err);
    if (!DrainFilters(s)) return false;
  }
  if (s.filteredQueue) {
    s.filteredQueue->Close();
    return true;
  }
  return FinishEncoding(s);
}

// The encoding stage's end of a stream: the last picture's repeats, then what the encoder holds.
bool TaskConverter::FinishEncoding(StreamPath& s) {
  if (!stopping_.load() && s.type == AVMEDIA_TYPE_VIDEO && s.lastFrame) {
    if (!EncodeVideoCopies(s, s.sync->Finish(), nullptr)) return false;
  }
  return SendToEncoder(s, nullptr);
}

bool TaskConverter::WriteTrailer() {
  int err = av_write_trailer(output_.get());
  if (err < 0) return FailAv("Writing the end of the file", out_.FileName, err);
  if (output_->pb) {
    avio_flush(output_->pb);
    if (output_->pb->error < 0) return FailAv("Writing", out_.FileName, output_->pb->error);
    // Muxers that rewrite their header leave the position short of the end.
    const int64_t size = avio_size(output_->pb);
    if (size > 0) progress_.CurrentSize.store(size);
  }
  return true;
}

void TaskConverter::UpdateProgress(bool final) {
  if (output_ && output_->pb && !final) {
    progress_.CurrentSize.store(std::max(progress_.CurrentSize.load(), avio_tell(output_->pb)));
  }
  if (final && !stopped_) {
    // Converted to the end: the whole of what was read is converted, also where the last
    // packet written states less than its length (audio encoders' last frame).
    for (const StreamPath* s : {video_.get(), audio_.get()}) {
      if (s) outputEnd_ = std::max(outputEnd_, readEnds_[static_cast<std::size_t>(s->input->index)]);
    }
  }
  progress_.CurrentDuration.store(outputEnd_);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const int64_t frames = progress_.FrameNumber.load();
  if (seconds > 0.1 || final) progress_.FPS.store(seconds > 0 ? frames / seconds : 0);
  if (outputEnd_ > 0) progress_.BitRate.store(progress_.CurrentSize.load() * 8.0 / (outputEnd_ / 1e6));
}

void TaskConverter::OfferPreview(const AVFrame* frame) {
  if (!control_.wantPreview || !control_.preview || !control_.wantPreview()) return;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  if (preview_.Scale(frame, kPreviewMaxWidth, kPreviewMaxHeight, w, h, rgb)) control_.preview(w, h, std::move(rgb));
}

void TaskConverter::NoteRead(const AVPacket& packet) {
  if (packet.stream_index < 0 || packet.stream_index >= static_cast<int>(readEnds_.size())) return;
  const std::optional<int64_t> end = PacketEnd(packet, input_->streams[packet.stream_index], inputOffset_);
  int64_t& readEnd = readEnds_[static_cast<std::size_t>(packet.stream_index)];
  if (end) readEnd = std::max(readEnd, *end);
}

// Lengths guessed from the bit rate are too rough to judge by.
std::string TaskConverter::EndedEarlyWarning() const {
  if (stopped_ || !input_ || input_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return {};
  std::vector<StreamExtent> converted;
  for (const StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s) continue;
    converted.push_back({readEnds_[static_cast<std::size_t>(s->input->index)],
                         StatedStreamEnd(input_.get(), s->input, inputOffset_)});
  }
  StreamExtent wholeFile;
  for (const int64_t end : readEnds_) wholeFile.readEnd = std::max(wholeFile.readEnd, end);
  wholeFile.statedEnd = input_->duration > 0 ? input_->duration : 0;
  const std::optional<EarlyEnd> early = FindEarlyEnd(converted, wholeFile);
  if (!early) return {};
  char text[200] = {};
  std::snprintf(text, sizeof text, " ended early: %.1f s of %.1f s could be read; the output holds what was read",
                early->read / 1e6, early->expected / 1e6);
  return in_.FileName + text;
}

std::string TaskConverter::NothingConvertedError() const {
  for (const StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s || !s->output || s->output->nb_frames > 0) continue;
    std::string reason = logCapture_.LinesOf(s->decoder.get(), s->decoder ? s->decoder->priv_data : nullptr);
    if (reason.empty()) reason = logCapture_.LinesOf(s->encoder.get(), s->encoder ? s->encoder->priv_data : nullptr);
    if (reason.empty()) {
      reason = std::string("no ") + (s->type == AVMEDIA_TYPE_VIDEO ? "picture" : "sound") + " of it could be decoded";
    }
    return "Converting failed for " + s->subject + ": nothing of it was written to " + out_.FileName + " (" + reason + ")";
  }
  return {};
}

void TaskConverter::RemoveOutput() {
  output_.reset();  // closes the file first
  if (outputFileCreated_) {
    std::error_code ec;
    std::filesystem::remove(out_.FileName, ec);
    outputFileCreated_ = false;
  }
}

}  // namespace

ConversionResult ConvertTask(const TInputOptions& in, const TOutputOptions& out, const ConversionControl& control,
                             ConversionProgress& progress) {
  TaskConverter converter(in, out, control, progress);
  return converter.Run();
}

}  // namespace engine
