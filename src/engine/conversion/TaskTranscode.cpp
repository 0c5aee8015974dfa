// A task's transcode loop. Each stream runs three steps, decoding, filtering and encoding (with
// writing), joined by StageLinks; the converting thread reads and decodes, and each link either
// calls the next step on the same thread or queues to a stage thread of its own, as the task's
// StageLayout says. The stream's end travels the links like a frame.
#include "engine/conversion/TaskConverter.h"

namespace engine::task_conversion {

// Runs on the converting thread: reads and decodes, and hands each frame to the filtering step.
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
      {
        std::lock_guard lock(task.wakeMutex_);
        task.wakeStages_ = nullptr;
      }
      task.CancelHandOvers();
      threads.Join();
    }
  } stagesEnd{*this, stages};
  if (!StartStages(stages)) return false;
  {
    std::lock_guard lock(wakeMutex_);
    wakeStages_ = &stages;
  }

  AVPacket* pkt = packet_.get();
  for (;;) {
    PausePoint();
    if (PollStop()) break;
    int err = ReadPacket(pkt);
    if (err == AVERROR(EAGAIN)) {
      WaitForInput();
      continue;
    }
    if (err == AVERROR_EOF) break;
    if (err < 0) {
      if (CallerAsksStop()) {
        BeginStop();
        break;
      }
      FailAv("Reading", in_.FileName, err);
      break;
    }
    StreamPath* s =
        pkt->stream_index < static_cast<int>(byInputIndex_.size()) ? byInputIndex_[pkt->stream_index] : nullptr;
    const int64_t timeOffset = s ? KeepTimesContinuous(*s, *pkt) : inputOffset_;
    NoteRead(*pkt, timeOffset);
    if (s) {
      ++s->packetsRead;
      const int64_t offset = av_rescale_q(timeOffset, AV_TIME_BASE_Q, s->input->time_base);
      if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += offset;
      if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += offset;
      // The figures move as packets are written (WritePacket), not here.
      const bool ok = RunStep(*s, ConversionStep::Decoding, [&] { return DecodePacket(*s, pkt); });
      av_packet_unref(pkt);
      if (!ok) break;
    } else {
      av_packet_unref(pkt);
    }
  }
  // A stopped task skips what the decoders still hold but keeps what the encoders hold.
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (s && !failed_.load() && !RunStep(*s, ConversionStep::Decoding, [&] { return EndStream(*s); })) break;
  }
  LetDecodersGo();
  stages.WaitUntilDone([this] { BusyPoint(); }, control_.askEvery);
  return !failed_.load();
}

// How many cores the task may keep busy: its codecs' thread bound, or all of them.
int TaskConverter::CoreShare() const {
  const int bound = ThreadBound();
  return bound == 0 ? av_cpu_count() : bound;
}

// The steps take threads of their own as the task's share of the cores allows, the converting
// thread reading and decoding on one core: with two cores one thread filters and encodes the
// picture; with three filtering (slice-threaded scaling of a large picture) and encoding each
// take one; with four the sound gets one too, so that its encoder (AAC's above all) no longer
// holds up the decoding.
// The same layout serves beside an encoder that runs frames on threads of its own (x264):
// measured against the picture's steps on the converting thread as the command-line tool runs
// them, or on one thread beside it, these threads cost about the same processor time and save
// wall time when the picture is made smaller (bench/run_single_task.sh).
StageLayout TaskConverter::ChooseLayout() const {
  const int share = CoreShare();
  StageLayout layout;
  layout.videoFilters = video_ && share >= 2;
  layout.videoEncoder = video_ && share >= 3;
  layout.sound = audio_ && video_ && share >= 4;
  return layout;
}

// Joins each stream's steps as the layout says and starts a thread for every queued link.
bool TaskConverter::StartStages(StageThreads& threads) {
  const StageLayout layout = ChooseLayout();
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s) continue;
    const bool video = s->type == AVMEDIA_TYPE_VIDEO;
    auto filter = [this, s](DecodedFrame item) {
      return RunStep(*s, ConversionStep::Filtering, [&] { return FilterStep(*s, std::move(item)); });
    };
    auto encode = [this, s](FilteredFrame item) {
      return RunStep(*s, ConversionStep::Encoding, [&] { return EncodeStep(*s, std::move(item)); });
    };
    if (video ? layout.videoFilters : layout.sound) {
      s->toFilters.Queue(filter, video ? kDecodedPictures : kDecodedSounds);
    } else {
      s->toFilters.CallDirectly(filter);
    }
    if (video && layout.videoEncoder) {
      s->toEncoder.Queue(encode, kFilteredPictures);
    } else {
      s->toEncoder.CallDirectly(encode);
    }
    // Whichever thread uses them first from now on owns them.
    s->filtersOwner.Release();
    s->encoderOwner.Release();
  }
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s) continue;
    if (!Serve(threads, s->toFilters) || !Serve(threads, s->toEncoder)) return false;
  }
  return true;
}

// A thread of its own for the step at the end of a queued link.
template <typename Item>
bool TaskConverter::Serve(StageThreads& threads, StageLink<Item>& link) {
  if (!link.queued()) return true;
  // The step itself fails the task when it throws (RunStep).
  const std::string error = threads.Start([this, &link] {
    const ThreadLogCapture capture;  // the step's codecs say why they fail
    link.Serve([this] { pauseGate_.Pass(); }, [this] { return !failed_.load(); });
  });
  return error.empty() || Fail(error);
}

// The stage threads stand still too while the converting thread waits at the pause point. The
// gate is closed only when a pause is asked for: closing it at every packet would make the
// stages wait on it now and then for nothing. A pause that comes just after the question lets
// the stages finish what is queued for them, and then they wait for the converting thread.
void TaskConverter::PausePoint() {
  if (!control_.pausePoint) return;
  if (control_.pauseRequested && !control_.pauseRequested()) {
    control_.pausePoint();
    return;
  }
  pauseGate_.Close();
  struct Reopen {
    PauseGate& gate;
    ~Reopen() { gate.Open(); }
  } reopen{pauseGate_};
  control_.pausePoint();
}

// Converting thread, while it waits for the stages or repeats a picture instead of reading: the
// task still holds at a pause and reports its progress. True when the task is to end now.
bool TaskConverter::BusyPoint() {
  PausePoint();
  return PollStop();
}

// Converting thread: true when the task is to end now, failed or stopped.
bool TaskConverter::PollStop() {
  if (failed_.load() || stopUnderWay_.load()) return true;
  if (!CallerAsksStop()) return false;
  BeginStop();
  return true;
}

void TaskConverter::BeginStop() {
  if (stopUnderWay_.load()) return;  // the stages may be reading the time it began
  stopped_ = true;
  stopBegan_ = std::chrono::steady_clock::now();  // before stopUnderWay_, which publishes it to the stages
  stopUnderWay_.store(true);
  // Frames still on their way are dropped; the encoders still hand over what they hold.
  CancelHandOvers();
}

void TaskConverter::CancelHandOvers() {
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s) continue;
    s->toFilters.Cancel();
    s->toEncoder.Cancel();
  }
}

// What a thread waiting for room in a queue asks: the converting thread keeps watching for a stop
// and a pause meanwhile; a stage thread waits until the queue has room or is cancelled.
std::function<bool()> TaskConverter::WatchWhileWaiting() {
  if (std::this_thread::get_id() != convertingThread_) return {};
  return [this] { return BusyPoint(); };
}

// Any thread, between the task's start and its end (ConversionControl::wakeOnChange): the
// converting thread's waits ask for a stop and hold at a pause at once.
void TaskConverter::Wake() {
  {
    std::lock_guard lock(wakeMutex_);
    ++changes_;
    if (wakeStages_) {
      for (StreamPath* s : {video_.get(), audio_.get()}) {
        if (!s) continue;
        s->toFilters.Wake();
        s->toEncoder.Wake();
      }
      wakeStages_->Wake();
    }
  }
  changed_.notify_all();
}

// Converting thread: the input has nothing to read yet (EAGAIN). A short wait for it, cut short
// when the task is woken.
void TaskConverter::WaitForInput() {
  std::unique_lock lock(wakeMutex_);
  const std::uint64_t seen = changes_;
  changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return changes_ != seen; });
}

bool TaskConverter::DecodePacket(StreamPath& s, const AVPacket* packet) {
  s.decoderOwner.Check();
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
    DecodedFrame item{FramePtr(av_frame_alloc())};
    if (!item.frame) return FailAv("Decoding", s.subject, AVERROR(ENOMEM));
    av_frame_move_ref(item.frame.get(), decoded_.get());
    if (!HandToFilters(s, std::move(item))) return false;
  }
  return true;
}

// The converting thread's end of a stream: what the decoder holds, unless the task stops, then
// the end itself, which the other steps pass on after their own rest.
bool TaskConverter::EndStream(StreamPath& s) {
  if (!stopped_ && !DecodePacket(s, nullptr)) return false;
  return HandToFilters(s, DecodedFrame{});
}

// Once the input is read out the encoders still have their rest to write: x264 lags its input by
// its lookahead, some forty frames, which for a clip of a few seconds under a busy run can be
// half the task's life. The decoders' pictures and threads (tens of MiB at HD) are let go for
// that time, when the task holds the most.
void TaskConverter::LetDecodersGo() {
  for (StreamPath* s : {video_.get(), audio_.get()}) {
    if (!s || !s->decoder) continue;
    s->decoderOwner.Check();
    s->decoderLines = logCapture_.LinesOf(s->decoder.get(), s->decoder->priv_data);
    s->decoder.reset();
  }
}

// False only when the task failed; a frame refused because the task stops is no failure.
bool TaskConverter::HandToFilters(StreamPath& s, DecodedFrame item) {
  // The shape the container states wins over the picture's own, as players show it.
  if (item.frame && s.type == AVMEDIA_TYPE_VIDEO) {
    item.frame->sample_aspect_ratio = StreamSampleAspect(input_.get(), s.input, item.frame.get());
  }
  return s.toFilters.Hand(std::move(item), WatchWhileWaiting(), control_.askEvery) || !failed_.load();
}

// The filtering step: a decoded frame through the filters, or at the stream's end what the
// filters still hold (unless the task stops), then the end to the encoding step.
bool TaskConverter::FilterStep(StreamPath& s, DecodedFrame item) {
  s.filtersOwner.Check();
  if (item.frame) return FilterFrame(s, item.frame.get());
  if (!stopUnderWay_.load()) {
    int err = av_buffersrc_add_frame(s.filters.source, nullptr);
    if (err < 0) return FailAv("Filtering", s.subject, err);
    if (!DrainFilters(s)) return false;
  }
  return s.toEncoder.Hand(FilteredFrame{}, WatchWhileWaiting(), control_.askEvery) || !failed_.load();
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
    if (!s.inSound.Matches(rate, frame->format, frame->ch_layout)) {
      // As the ffmpeg tool does, the old chain is not ended: the whole frames it holds go on, the
      // rest of one is dropped. Ending it would hand an encoder of fixed-size frames a short
      // one before the end, which it refuses, and the resampler's tail would overlap the
      // new chain's first samples.
      if (!DrainFilters(s)) return false;
      if (!BuildAudioFilters(s, rate, frame->format, frame->ch_layout)) return false;
    }
    if (s.soundGaps.active()) {
      int err = s.soundGaps.Fit(frame);
      // The silence goes in as the encoder takes it, so that a long gap costs no memory.
      while (err >= 0) {
        FramePtr silence = s.soundGaps.NextSilence(frame, err);
        if (!silence) break;
        err = av_buffersrc_add_frame_flags(s.filters.source, silence.get(), AV_BUFFERSRC_FLAG_PUSH);
        if (err >= 0 && !DrainFilters(s)) return false;
        if (stopUnderWay_.load() || failed_.load()) return !failed_.load();
      }
      if (err < 0) return FailAv("Filtering", s.subject, err);
      if (frame->nb_samples == 0) return true;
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
    const bool ok = HandToEncoder(s, frame);
    av_frame_unref(frame);
    if (!ok) return false;
  }
}

// Times the filtered frame for the encoder while the filters it came from are at hand: a
// picture in output frame slots, a sound in the encoder's time base. False only when the task
// failed.
bool TaskConverter::HandToEncoder(StreamPath& s, AVFrame* frame) {
  const AVRational filterTb = av_buffersink_get_time_base(s.filters.sink);
  const AVRational encTb = s.encoder->time_base;
  FilteredFrame item{FramePtr(av_frame_alloc())};
  if (!item.frame) return FailAv("Filtering", s.subject, AVERROR(ENOMEM));
  if (s.type == AVMEDIA_TYPE_VIDEO) {
    if (frame->pts != AV_NOPTS_VALUE) {
      item.slot =
          static_cast<double>(frame->pts) * filterTb.num * encTb.den / (static_cast<double>(filterTb.den) * encTb.num);
      // Keep exact midpoints from rounding differently from one frame to the next.
      item.slot += (item.slot >= 0 ? 1.0 : -1.0) / (1 << 17);
    } else {
      item.slot = s.lastSlot + 1;
    }
    s.lastSlot = item.slot;
    const AVRational filterRate = av_buffersink_get_frame_rate(s.filters.sink);
    if (filterRate.num > 0 && filterRate.den > 0) item.duration = 1.0 / (av_q2d(filterRate) * av_q2d(encTb));
  } else {
    frame->pts = av_rescale_q(frame->pts, filterTb, encTb);
  }
  av_frame_move_ref(item.frame.get(), frame);
  return s.toEncoder.Hand(std::move(item), WatchWhileWaiting(), control_.askEvery) || !failed_.load();
}

// The encoding step: a filtered frame into the encoder and its packets into the output, or at
// the stream's end what the encoder still holds.
bool TaskConverter::EncodeStep(StreamPath& s, FilteredFrame item) {
  if (!item.frame) return FinishEncoding(s);
  if (s.type == AVMEDIA_TYPE_VIDEO) return EncodeVideo(s, item.frame.get(), item.slot, item.duration);
  return SendToEncoder(s, item.frame.get());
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
    // A long gap in the input's times is filled picture by picture: a stop or pause is not
    // kept waiting until it is full.
    if (i > 0 && StopBetweenCopies()) return !failed_.load();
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
  s.encoderOwner.Check();
  AVCodecContext* enc = s.encoder.get();
  int err = avcodec_send_frame(enc, frame);
  if (err < 0 && err != AVERROR_EOF) {
    return FailCodec(std::string("Encoding with ") + s.encoderCodec->name, s, enc, err);
  }
  AVPacket* pkt = s.encoded.get();
  for (;;) {
    // What the encoder still holds after a stop is written only while the stop's time allows.
    if (!frame && StopFlushOver()) return true;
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
bool TaskConverter::WritePacket(StreamPath& s, AVPacket* pkt) {
  int err = 0;
  {
    std::lock_guard lock(outputMutex_);
    if (!(muxer_->flags & AVFMT_NOTIMESTAMPS) &&
        !MendPacketTimes(*pkt, s.written, !(muxer_->flags & AVFMT_TS_NONSTRICT), s.type == AVMEDIA_TYPE_AUDIO)) {
      av_packet_unref(pkt);
      return true;
    }
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE) {
      outputEnd_ = std::max(outputEnd_, av_rescale_q(ts + pkt->duration, s.output->time_base, AV_TIME_BASE_Q));
    }
    err = av_interleaved_write_frame(output_.get(), pkt);
    // The figures move with what is written, also while the converting thread does not read.
    if (err >= 0) {
      ++packetsWritten_;
      UpdateProgress(false);
    }
  }
  if (err < 0) return FailAv("Writing", out_.FileName, err);
  return true;
}

// The encoding step's end of a stream: the last picture's repeats, then what the encoder holds.
bool TaskConverter::FinishEncoding(StreamPath& s) {
  if (!stopUnderWay_.load() && s.type == AVMEDIA_TYPE_VIDEO && s.lastFrame) {
    if (!EncodeVideoCopies(s, s.sync->Finish(), nullptr)) return false;
  }
  return SendToEncoder(s, nullptr);
}

// The thread that encodes the picture, between two repeats of a picture.
bool TaskConverter::StopBetweenCopies() {
  if (std::this_thread::get_id() == convertingThread_) return BusyPoint();
  pauseGate_.Pass();
  return stopUnderWay_.load() || failed_.load();
}

// Any stage: the encoders' rest after a stop has had its time.
bool TaskConverter::StopFlushOver() const {
  return stopUnderWay_.load() && std::chrono::steady_clock::now() - stopBegan_ > kStopFlushTime;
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

}  // namespace engine::task_conversion
