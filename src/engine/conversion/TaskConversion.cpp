// A task's run as a whole: the order of its steps, its judgements on the result ("ended early",
// "nothing converted") and removing a failed output. Converting thread.
#include "engine/conversion/TaskConversion.h"

#include "engine/conversion/TaskConverter.h"

#include <tuple>

namespace engine::task_conversion {

// Called by FFmpeg before output writes, on the thread that writes. Only the converting thread
// asks the caller; the stages go by the stop it saw.
bool TaskConverter::OutputWriteInterrupted() {
  const bool stop = std::this_thread::get_id() == convertingThread_ ? CallerAsksStop() : stopUnderWay_.load();
  if (!stop) return false;
  const auto now = std::chrono::steady_clock::now();
  if (stopSeenAt_ == std::chrono::steady_clock::time_point{}) stopSeenAt_ = now;
  if (now - stopSeenAt_ <= kStopGrace) return false;
  stopGraceOver_.store(true);
  return true;
}

ConversionResult TaskConverter::Run() {
  // The caller may wake the task's waits from now until the task ends.
  struct Wakeable {
    const ConversionControl& control;
    explicit Wakeable(TaskConverter& task) : control(task.control_) {
      if (control.wakeOnChange) control.wakeOnChange([&task] { task.Wake(); });
    }
    ~Wakeable() {
      if (control.wakeOnChange) control.wakeOnChange({});
    }
  } wakeable(*this);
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

  bool ok = false;
  try {
    ok = OpenInput() && OpenOutputContext() && SelectStreams() && OpenOutputFile() && Transcode() && WriteTrailer();
  } catch (const std::exception& e) {
    // Outside the streams' steps, which fail the task themselves: the set-up or the reading
    // threw. It ends as any failure does, the output removed.
    ok = Fail("Converting " + in_.FileName + " failed: " + e.what());
  }
  if (!ok && CallerAsksStop() && error_.empty()) stopped_ = true;
  if (!ok && stopGraceOver_.load()) {
    // The output's end could not be written in the stop's time: what is there does not play,
    // and the user, who asked for the stop, is told of no write failure.
    RemoveOutput();
    result.stopped = true;
    return result;
  }
  // A failure while finishing a stopped task (flushing the encoders, writing the trailer) leaves
  // a broken output: it is reported as the task's error like any other.
  if (!ok && (!stopped_ || !error_.empty())) {
    stopped_ = false;
    result.error = error_.empty() ? "Converting " + in_.FileName + " failed" : error_;
    RemoveOutput();
    return result;
  }
  if (stopped_ && (!headerWritten_ || packetsWritten_ == 0)) {
    // Broken off before any packet was written: a header alone plays nothing.
    RemoveOutput();
  }
  if (!stopped_) {
    // An output that is no longer there, or no longer the file written, is no result: the file
    // at its path now is someone else's and stays.
    result.error = outputIdentity_.Check(out_.FileName);
    if (!result.error.empty()) outputFileCreated_ = false;
    // A file without the picture or the sound it was to hold is no result, however it ended.
    if (result.error.empty()) result.error = NothingConvertedError();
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

void TaskConverter::NoteRead(const AVPacket& packet, int64_t offset) {
  if (packet.stream_index < 0 || packet.stream_index >= static_cast<int>(readEnds_.size())) return;
  int64_t& readEnd = readEnds_[static_cast<std::size_t>(packet.stream_index)];
  readEnd = ReadEndAfter(readEnd, packet, input_->streams[packet.stream_index], offset);
}

// Before the packet is read or decoded: a jump in its time moves the input's offset, so that
// this packet and every later one, of any stream, follow on from what came before, or, where
// the stream's own times jumped, that stream's; a broken time is dropped. Gives the offset of
// the packet's times, in microseconds.
int64_t TaskConverter::KeepTimesContinuous(const StreamPath& s, AVPacket& packet) {
  if (!continuity_) return inputOffset_;
  const AVRational tb = s.input->time_base;
  auto onTimeline = [&](int64_t ts) -> std::optional<int64_t> {
    if (ts == AV_NOPTS_VALUE) return std::nullopt;
    return av_rescale_q(ts, tb, AV_TIME_BASE_Q) + inputOffset_;
  };
  const int64_t duration = packet.duration > 0 ? av_rescale_q(packet.duration, tb, AV_TIME_BASE_Q) : 0;
  const auto index = static_cast<std::size_t>(s.input->index);
  const TimestampContinuity::Verdict verdict =
      continuity_->Judge(index, onTimeline(packet.dts), onTimeline(packet.pts), duration);
  inputOffset_ += verdict.correction;
  for (auto [drop, ts, name] : {std::tuple{verdict.dropDts, &packet.dts, "decoding"},
                                std::tuple{verdict.dropPts, &packet.pts, "presentation"}}) {
    if (!drop) continue;
    av_log(nullptr, AV_LOG_WARNING, "%s: broken %s time %.3f s dropped\n", s.subject.c_str(), name,
           av_q2d(tb) * static_cast<double>(*ts));
    *ts = AV_NOPTS_VALUE;
  }
  const int64_t offset = inputOffset_ + verdict.streamShift;
  if (verdict.jumpTakenOut) {
    // The stream was read as far as this packet now starts: a packet before it whose length
    // held the jump did not reach further.
    const int64_t ts = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (ts != AV_NOPTS_VALUE)
      readEnds_[index] = std::min(readEnds_[index], av_rescale_q(ts, tb, AV_TIME_BASE_Q) + offset);
  }
  return offset;
}

// Lengths guessed from the bit rate are too rough to judge by; a WAVE file's header tells the
// length of a cut one. The length stated is measured from where the content really starts.
// Where FFmpeg reads the length from the file's last times (MPEG programme and transport
// streams) or from its last page (Ogg), a cut file states what it holds: only a broken time
// there makes it state more. A stream whose times were mended states nothing of its length,
// nor does the file, unless the other converted streams state theirs.
std::string TaskConverter::EndedEarlyWarning() const {
  if (stopped_ || !input_) return {};
  if (input_->duration_estimation_method == AVFMT_DURATION_FROM_PTS || std::strcmp(input_->iformat->name, "ogg") == 0)
    return {};
  int64_t statedLength = contentLength_;
  const bool guessed = input_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  if (guessed) statedLength = std::strcmp(input_->iformat->name, "wav") == 0 ? StatedWaveLength(in_.FileName) : 0;
  if (guessed && statedLength <= 0) return {};
  std::vector<StreamExtent> converted;
  bool mended = false;
  int64_t trustedEnd = 0;
  for (const StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s) continue;
    const auto index = static_cast<std::size_t>(s->input->index);
    const bool ownMended = continuity_ && continuity_->TimesMended(index);
    // A stream without a single packet has no times of its own: FFmpeg gives it the file's
    // length, which it cannot reach. It is held to the file's end like a stream that states none.
    const int64_t statedEnd = guessed || s->packetsRead == 0 || ownMended ? 0 : StatedEnd(s->input);
    mended = mended || ownMended;
    trustedEnd = std::max(trustedEnd, statedEnd);
    converted.push_back({readEnds_[index], statedEnd});
  }
  StreamExtent wholeFile;
  for (const int64_t end : readEnds_) wholeFile.readEnd = std::max(wholeFile.readEnd, end);
  wholeFile.statedEnd = mended ? trustedEnd : statedLength;
  const std::optional<EarlyEnd> early = FindEarlyEnd(converted, wholeFile);
  if (!early) return {};
  char text[200] = {};
  std::snprintf(text, sizeof text, " ended early: %.1f s of %.1f s could be read; the output holds what was read",
                early->read / 1e6, early->expected / 1e6);
  return in_.FileName + text;
}

std::string TaskConverter::NothingConvertedError() const {
  // A stream the input declares but never fills (a recorder that got no sound) lost nothing in
  // converting: the output is whole when another stream was written.
  bool anyWritten = false;
  for (const StreamPath* s : {video_.get(), audio_.get()}) {
    if (s && s->output && s->output->nb_frames > 0) anyWritten = true;
  }
  for (const StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s || !s->output || s->output->nb_frames > 0) continue;
    if (s->packetsRead == 0 && anyWritten) continue;
    const char* what = s->type == AVMEDIA_TYPE_VIDEO ? "picture" : "sound";
    std::string reason = s->decoder ? logCapture_.LinesOf(s->decoder.get(), s->decoder->priv_data) : s->decoderLines;
    if (reason.empty()) reason = logCapture_.LinesOf(s->encoder.get(), s->encoder ? s->encoder->priv_data : nullptr);
    if (reason.empty()) {
      reason = s->packetsRead == 0 ? std::string("the input holds no ") + what + " in it"
                                   : std::string("no ") + what + " of it could be decoded";
    }
    return "Converting failed for " + s->subject + ": nothing of it was written to " + out_.FileName + " (" + reason +
           ")";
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

}  // namespace engine::task_conversion

namespace engine {

ConversionResult ConvertTask(const TInputOptions& in, const TOutputOptions& out, const ConversionControl& control,
                             ConversionProgress& progress) {
  task_conversion::TaskConverter converter(in, out, control, progress);
  return converter.Run();
}

}  // namespace engine
