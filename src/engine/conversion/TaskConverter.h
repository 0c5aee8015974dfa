#pragma once
// The conversion of one task, shared by the files that define it: TaskConversion.cpp (the run as
// a whole, the "ended early" and "nothing converted" judgements, removing a failed output),
// TaskSetUp.cpp (opening the input and output, choosing streams, decoders, filters, encoders),
// TaskInputStart.cpp (where the input really starts) and TaskTranscode.cpp (the read/decode loop
// and the stage threads). Not for use outside them.
//
// Threads: a TaskConverter is made and run on the converting thread (a worker of the engine);
// each StreamPath's filters and encoder belong to its stages as its comment says.
#include "engine/conversion/TaskConversion.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/common/AvHandles.h"
#include "engine/common/FFLogger.h"
#include "engine/common/FFmpegError.h"
#include "engine/common/OwnerThread.h"
#include "engine/common/SoundFormat.h"
#include "engine/conversion/CodecThreadShare.h"
#include "engine/conversion/ConversionStages.h"
#include "engine/conversion/DiscStandard.h"
#include "engine/conversion/EncoderChoice.h"
#include "engine/conversion/MuxTimestamps.h"
#include "engine/conversion/OutputIdentity.h"
#include "engine/conversion/OutputSettings.h"
#include "engine/conversion/SoundGaps.h"
#include "engine/conversion/StageLink.h"
#include "engine/conversion/VideoSync.h"
#include "engine/media/DisplayRotation.h"
#include "engine/media/FilterChain.h"
#include "engine/media/FrameShape.h"
#include "engine/media/InputCompleteness.h"
#include "engine/media/MediaInput.h"
#include "engine/media/PictureGeometry.h"
#include "engine/media/PreviewScaler.h"
#include "engine/media/SampleAspect.h"
#include "engine/media/TimestampContinuity.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace engine::task_conversion {

inline constexpr int kPreviewMaxWidth = 320;
inline constexpr int kPreviewMaxHeight = 240;
// After a stop the encoders' rest is written for at most kStopFlushTime, then the trailer, so
// that the output plays and a stop is over within a second. Writing that takes longer than
// kStopGrace is given up and the unfinished output removed.
inline constexpr auto kStopFlushTime = std::chrono::milliseconds(300);
inline constexpr auto kStopGrace = std::chrono::milliseconds(900);
// Frames waiting between two stages: enough to ride out one slow frame, few enough that a large
// picture costs little memory. Each waiting picture also keeps one more of the decoder's
// buffers in use: at 1080p two more each way cost a task 12 MiB, and every HD task of a run at
// once holds them.
inline constexpr std::size_t kDecodedPictures = 2;
inline constexpr std::size_t kFilteredPictures = 2;
inline constexpr std::size_t kDecodedSounds = 8;

// What the decoding step hands to the filtering step: a frame, or no frame at the stream's end.
struct DecodedFrame {
  FramePtr frame;
};

// What the filtering step hands to the encoding step: a frame, or no frame at the stream's end.
// A picture comes with its time and its length in output frame slots, measured while the
// filters it came from are at hand.
struct FilteredFrame {
  FramePtr frame;
  double slot = 0;
  double duration = 1;
};

// Which hand-overs go through a queue to a thread of their own; the others are plain calls on
// the thread that hands over. Every layout runs the same steps on the same items.
struct StageLayout {
  bool videoFilters = false;  // the picture's filtering (and its encoding, unless that has its own)
  bool videoEncoder = false;  // the picture's encoding and writing
  bool sound = false;         // the sound's filtering, encoding and writing
};

// Everything that belongs to one converted stream: decoder, filters, encoder, output stream.
// Its steps (decoding, filtering, encoding) are joined by the two links; the decoder belongs to
// the converting thread, the filters and the encoder to the thread their step runs on, as the
// task's StageLayout decides (debug builds check each use against its owner).
struct StreamPath {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  AVStream* input = nullptr;
  std::string subject;  // "<file>, stream #n (video)" for messages
  const AVCodec* encoderCodec = nullptr;
  CodecContextPtr decoder;   // let go once the input is read out (LetDecodersGo)
  std::string decoderLines;  // the decoder's error lines, kept when it is let go
  CodecContextPtr encoder;
  AVStream* output = nullptr;
  FilterChain filters;
  std::string filterTail;  // the filters after the source, fixed once the output is decided
  UprightTurn upright;     // turns the stored picture as its display matrix asks
  SizeStep sizeStep;       // the encoder takes multiples of this
  FramePtr filtered;       // the filtering step's
  PacketPtr encoded;       // the encoding step's
  StageLink<DecodedFrame> toFilters;
  StageLink<FilteredFrame> toEncoder;
  OwnerThread decoderOwner, filtersOwner, encoderOwner;

  // What the filter chain was built for; a decoded frame that differs rebuilds it.
  int inWidth = 0, inHeight = 0, inFormat = -1;
  SoundFormat inSound;

  // Video
  int outWidth = 0, outHeight = 0;
  AVRational framePixel{0, 1};  // the output's own pixel shape (FramePixelShape), kept when the chain is rebuilt
  double askedShape = 0;        // the display shape set for the output, where framePixel is the output's own
  AVPixelFormat outFormat = AV_PIX_FMT_NONE;
  AVRational frameRate{0, 1};
  std::unique_ptr<VideoSync> sync;
  FramePtr lastFrame;
  double lastSlot = -1;

  WrittenTimes written;     // under the task's output lock
  int64_t packetsRead = 0;  // the converting thread's

  // Audio
  int64_t rescaleLast = AV_NOPTS_VALUE;
  int64_t nextAudioPts = AV_NOPTS_VALUE;
  SoundGaps soundGaps;  // the filtering stage's

  StreamPath() = default;
  StreamPath(const StreamPath&) = delete;
  StreamPath& operator=(const StreamPath&) = delete;
};

// 0 = as many as FFmpeg finds suitable, as the command-line tool leaves it.
inline int ThreadLimit(int maxThreads) {
  return maxThreads <= 0 ? 0 : std::max(1, std::min(maxThreads, av_cpu_count()));
}

inline std::string ThreadsOption(int maxThreads) {
  const int limit = ThreadLimit(maxThreads);
  return limit == 0 ? "auto" : std::to_string(limit);
}

// A video encoder that runs frames on threads of its own (x264) is given more threads than the
// task's bound; the other codecs take the bound.
inline int EncoderThreads(const AVCodec* encoder, int maxThreads) {
  const bool ownFrameThreads =
      encoder->type == AVMEDIA_TYPE_VIDEO && (encoder->capabilities & AV_CODEC_CAP_OTHER_THREADS);
  return ownFrameThreads ? FrameThreadedEncoderThreads(maxThreads) : maxThreads;
}

inline VideoSync::Mode SyncModeFor(const AVOutputFormat* muxer, const AVFormatContext* input) {
  if (std::string(muxer->name) == "avi") return VideoSync::Mode::VariableRateFromZero;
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
  // Converting thread: whether the caller asks for a stop now. The stages go by stopUnderWay_,
  // which the converting thread sets once it has seen the stop and begun it (BeginStop).
  bool CallerAsksStop() const { return stopFn_(); }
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
  // Any thread: one item through one step of a stream. Whichever thread the layout gives the
  // step, an exception thrown in it (an allocation failure in a standard container) fails the
  // task right here like any other failure, so the output goes as it does for those; none
  // escapes to a stage thread's top or to the converting thread's caller.
  template <typename StepBody>
  bool RunStep(const StreamPath& s, ConversionStep step, StepBody&& body) noexcept {
    try {
      if (control_.beforeStep) control_.beforeStep(s.type == AVMEDIA_TYPE_VIDEO, step);
      return body();
    } catch (const std::exception& e) {
      return FailStep(s, e.what());
    } catch (...) {
      return FailStep(s, "an unknown exception");
    }
  }
  bool FailStep(const StreamPath& s, const char* what) noexcept {
    try {
      return Fail("Converting " + s.subject + " failed: " + what);
    } catch (...) {
      // No memory even for the message: the task still fails, with the general one.
      failed_.store(true);
      CancelHandOvers();
      return false;
    }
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
  void ReadStartPackets(const std::vector<bool>& converted);
  void JudgeInputStart(const std::vector<bool>& converted);
  int64_t StatedContentLength(const std::vector<bool>& converted) const;
  int ReadPacket(AVPacket* pkt);
  int64_t StatedEnd(const AVStream* stream) const;
  bool OpenOutputContext();
  bool SelectStreams();
  bool OpenDecoder(StreamPath& s);
  bool ChooseEncoder(StreamPath& s, AVMediaType type);
  bool SetUpVideo(StreamPath& s);
  bool SetUpAudio(StreamPath& s);
  void SetRateHeaderAndTag(AVCodecContext* enc, int askedRate, int64_t targetRate, const std::string& tag) const;
  bool BuildVideoFilters(StreamPath& s, int width, int height, int format, AVRational sar);
  bool BuildAudioFilters(StreamPath& s, int sampleRate, int format, const AVChannelLayout& layout);
  bool AddOutputStream(StreamPath& s);
  bool OpenOutputFile();
  bool Transcode();
  int CoreShare() const;
  StageLayout ChooseLayout() const;
  bool StartStages(StageThreads& threads);
  template <typename Item>
  bool Serve(StageThreads& threads, StageLink<Item>& link);
  void PausePoint();
  bool PollStop();
  bool BusyPoint();
  void BeginStop();
  bool StopBetweenCopies();
  bool StopFlushOver() const;
  void CancelHandOvers();
  std::function<bool()> WatchWhileWaiting();
  void Wake();
  void WaitForInput();
  bool DecodePacket(StreamPath& s, const AVPacket* packet);
  bool EndStream(StreamPath& s);
  void LetDecodersGo();
  bool HandToFilters(StreamPath& s, DecodedFrame item);
  bool FilterStep(StreamPath& s, DecodedFrame item);
  bool FilterFrame(StreamPath& s, AVFrame* frame);
  bool DrainFilters(StreamPath& s);
  bool HandToEncoder(StreamPath& s, AVFrame* frame);
  bool EncodeStep(StreamPath& s, FilteredFrame item);
  bool EncodeVideo(StreamPath& s, AVFrame* frame, double slot, double duration);
  bool EncodeVideoCopies(StreamPath& s, const VideoSync::Decision& d, AVFrame* current);
  bool SendToEncoder(StreamPath& s, AVFrame* frame);
  bool WritePacket(StreamPath& s, AVPacket* pkt);
  bool FinishEncoding(StreamPath& s);
  bool WriteTrailer();
  void UpdateProgress(bool final);
  void OfferPreview(const AVFrame* frame);
  void RemoveOutput();
  void NoteRead(const AVPacket& packet, int64_t offset);
  int64_t KeepTimesContinuous(const StreamPath& s, AVPacket& packet);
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
  std::string error_;  // read by the converting thread once the stages have ended
  std::atomic<bool> failed_{false};
  bool stopped_ = false;                               // the converting thread's
  std::atomic<bool> stopUnderWay_{false};              // the stop the converting thread saw and began, for the stages
  std::chrono::steady_clock::time_point stopBegan_{};  // set before stopUnderWay_
  std::atomic<bool> stopGraceOver_{false};             // the output's interrupt gave up writing after a stop
  PauseGate pauseGate_;
  // What wakes the converting thread's waits (ConversionControl::wakeOnChange). The stages and
  // their queues are woken only while wakeStages_ is set: from when they have started until
  // just before they end.
  std::mutex wakeMutex_;
  std::condition_variable changed_;
  std::uint64_t changes_ = 0;           // guarded by wakeMutex_
  StageThreads* wakeStages_ = nullptr;  // guarded by wakeMutex_
  std::mutex outputMutex_;              // the output context and what is measured of it while stages write
  InputContextPtr input_;
  OutputContextPtr output_;
  const AVOutputFormat* muxer_ = nullptr;
  bool outputFileCreated_ = false;
  OutputIdentity outputIdentity_;  // the file created at the output's path
  bool headerWritten_ = false;
  DiscTargetSettings target_;
  std::unique_ptr<StreamPath> video_;
  std::unique_ptr<StreamPath> audio_;
  std::vector<StreamPath*> byInputIndex_;
  // Microseconds added to input times so that the input starts at 0, and its pieces follow on.
  int64_t inputOffset_ = 0;
  std::optional<TimestampContinuity> continuity_;  // set once the input is open
  std::deque<PacketPtr> startPackets_;             // read at the start, held until it is judged, then converted first
  int startEnd_ = 0;               // how reading them ended: an AVERROR code, or 0 while the input goes on
  std::vector<bool> brokenStart_;  // per input stream: its stated start came from a broken time
  int64_t contentLength_ = 0;      // microseconds from where the input really starts to its stated end; 0 when unknown
  PacketPtr packet_;
  FramePtr decoded_;
  PreviewScaler preview_;
  int64_t outputEnd_ = 0;          // microseconds of output written; under outputMutex_ while the stages run
  int64_t packetsWritten_ = 0;     // handed to the muxer; under outputMutex_ while the stages run
  std::vector<int64_t> readEnds_;  // per input stream: microseconds read, from the input's start
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point stopSeenAt_{};  // when the output's interrupt first saw the stop
};

}  // namespace engine::task_conversion
