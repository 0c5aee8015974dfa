// Where a task's input really starts. The first packets of every stream are read and held back
// before any is converted, so that a broken time on a stream's first packet is judged against
// the packets that follow it: taken as the start, it would make the true timeline look like a
// jump of hours, and the output fill those hours with one repeated picture or silence.
// Converting thread.
#include "engine/conversion/TaskConverter.h"

namespace engine::task_conversion {

namespace {

// What is held back: enough packets of each stream to tell a lone broken time, or the few the
// demuxer timed from it, from the stream's own rhythm; little memory even for large pictures.
constexpr int kStartPacketsEach = 24;
constexpr std::size_t kStartPacketsInAll = 512;
constexpr int64_t kStartBytes = 32 << 20;

std::optional<int64_t> Micros(int64_t ts, AVRational tb) {
  if (ts == AV_NOPTS_VALUE) return std::nullopt;
  return av_rescale_q(ts, tb, AV_TIME_BASE_Q);
}

int64_t Ticks(const std::optional<int64_t>& us, AVRational tb) {
  return us ? av_rescale_q(*us, AV_TIME_BASE_Q, tb) : AV_NOPTS_VALUE;
}

}  // namespace

// Reads the input's first packets into startPackets_ until each converted stream has a few,
// the file ends or the bounds are reached.
void TaskConverter::ReadStartPackets(const std::vector<bool>& converted) {
  std::vector<int> counts(input_->nb_streams, 0);
  int64_t bytes = 0;
  auto enough = [&] {
    for (std::size_t i = 0; i < counts.size(); ++i) {
      if (converted[i] && counts[i] < kStartPacketsEach) return false;
    }
    return true;
  };
  while (!enough() && startPackets_.size() < kStartPacketsInAll && bytes < kStartBytes && !CallerAsksStop()) {
    PacketPtr pkt(av_packet_alloc());
    if (!pkt) {
      startEnd_ = AVERROR(ENOMEM);
      return;
    }
    const int err = av_read_frame(input_.get(), pkt.get());
    if (err == AVERROR(EAGAIN)) {
      WaitForInput();
      continue;
    }
    if (err < 0) {
      startEnd_ = err;  // handed on when the packets held are used up
      return;
    }
    if (pkt->stream_index >= 0 && pkt->stream_index < static_cast<int>(counts.size())) ++counts[pkt->stream_index];
    bytes += pkt->size;
    startPackets_.push_back(std::move(pkt));
  }
}

namespace {

// A time as the stream's own clock holds it. FFmpeg unwraps a clock that wraps (MPEG's 33 bits,
// FLV's 32) from the first time it reads, so that after a broken first time every right one
// reads a whole wrap later.
int64_t OnOwnClock(int64_t us, const AVStream* st) {
  if (st->pts_wrap_bits <= 0 || st->pts_wrap_bits >= 62) return us;
  const int64_t wrap = av_rescale_q(int64_t(1) << st->pts_wrap_bits, st->time_base, AV_TIME_BASE_Q);
  if (wrap <= 0) return us;
  return us % wrap;
}

}  // namespace

// Mends the times of the packets held and sets the input's offset from where it really starts,
// judged by the streams converted alone (another programme's streams run on a clock of their
// own); the length the input states is measured from there too. Then sets up the judge of the
// times that follow.
void TaskConverter::JudgeInputStart(const std::vector<bool>& converted) {
  ReadStartPackets(converted);
  const InputClock clock = ClockOfFormat(input_->iformat->name, (input_->iformat->flags & AVFMT_TS_DISCONT) != 0);
  std::vector<StartPacket> times;
  std::vector<std::size_t> held;  // which of the packets held each of `times` is
  for (std::size_t i = 0; i < startPackets_.size(); ++i) {
    const AVPacket& pkt = *startPackets_[i];
    // A stream that appeared after the input was opened is not converted.
    const auto index = static_cast<std::size_t>(pkt.stream_index);
    if (index >= converted.size() || !converted[index]) continue;
    const AVRational tb = input_->streams[pkt.stream_index]->time_base;
    times.push_back({static_cast<std::size_t>(pkt.stream_index), Micros(pkt.dts, tb), Micros(pkt.pts, tb),
                     pkt.duration > 0 ? av_rescale_q(pkt.duration, tb, AV_TIME_BASE_Q) : 0});
    held.push_back(i);
  }
  const StartJudgement judged = MendStartTimes(times, clock);
  for (std::size_t k = 0; k < times.size(); ++k) {
    AVPacket& pkt = *startPackets_[held[k]];
    const AVRational tb = input_->streams[pkt.stream_index]->time_base;
    // Untouched times are left as they were, not rounded through microseconds.
    if (times[k].dts != Micros(pkt.dts, tb)) pkt.dts = Ticks(times[k].dts, tb);
    if (times[k].pts != Micros(pkt.pts, tb)) pkt.pts = Ticks(times[k].pts, tb);
  }
  // A stream whose stated start is far from where its packets start took it from a broken time;
  // the demuxer measured its length from there as well, so that its stated end says nothing.
  brokenStart_.assign(input_->nb_streams, false);
  for (unsigned i = 0; i < converted.size(); ++i) {
    const AVStream* st = input_->streams[i];
    if (!converted[i] || st->start_time == AV_NOPTS_VALUE) continue;
    const int64_t stated = av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
    std::optional<int64_t> first;
    for (const StartPacket& p : times) {
      const std::optional<int64_t> t = p.pts ? p.pts : p.dts;
      if (p.stream == i && t && (!first || *t < *first)) first = t;
    }
    brokenStart_[i] = first && std::abs(*first - stated) > TimestampContinuity::kLargeJump;
  }
  inputOffset_ = 0;
  if (input_->start_time != AV_NOPTS_VALUE) {
    int64_t start = input_->start_time;
    if (judged.start && std::abs(*judged.start - start) > TimestampContinuity::kLargeJump) {
      const AVStream* st = input_->streams[judged.startStream];
      av_log(nullptr, AV_LOG_WARNING, "%s: broken start time %.3f s; the content starts at %.3f s\n",
             in_.FileName.c_str(), OnOwnClock(judged.brokenTime.value_or(start), st) / 1e6,
             OnOwnClock(*judged.start, st) / 1e6);
      start = *judged.start;
    }
    inputOffset_ = -start;
  }
  std::vector<int64_t> statedEnds;
  for (unsigned i = 0; i < input_->nb_streams; ++i) statedEnds.push_back(StatedEnd(input_->streams[i]));
  continuity_.emplace(clock, statedEnds, converted);
  contentLength_ = StatedContentLength(converted);
}

// From where the input really starts to where it says it ends; 0 when it says nothing. Where a
// converted stream's stated end says nothing (its start was broken), the file's own length,
// measured from that broken time as well, says nothing either: the latest end the other
// converted streams state is taken, if any states one.
int64_t TaskConverter::StatedContentLength(const std::vector<bool>& converted) const {
  if (input_->duration <= 0) return 0;
  if (input_->start_time == AV_NOPTS_VALUE) return input_->duration;
  const int64_t end = input_->start_time + input_->duration + inputOffset_;
  bool spoiled = false;
  int64_t trustedEnd = 0;
  for (unsigned i = 0; i < converted.size(); ++i) {
    if (!converted[i]) continue;
    if (brokenStart_[i]) {
      spoiled = true;
    } else {
      trustedEnd = std::max(trustedEnd, StatedEnd(input_->streams[i]));
    }
  }
  return std::max<int64_t>(spoiled ? trustedEnd : end, 0);
}

// Where `stream` says it ends, from the input's start; 0 when it says nothing or its start was broken.
int64_t TaskConverter::StatedEnd(const AVStream* stream) const {
  const auto index = static_cast<std::size_t>(stream->index);
  if (index < brokenStart_.size() && brokenStart_[index]) return 0;
  return StatedStreamEnd(input_.get(), stream, inputOffset_);
}

// The next packet: the ones held at the start first, then the input's.
int TaskConverter::ReadPacket(AVPacket* pkt) {
  if (!startPackets_.empty()) {
    av_packet_move_ref(pkt, startPackets_.front().get());
    startPackets_.pop_front();
    return 0;
  }
  if (startEnd_ < 0) return startEnd_;
  return av_read_frame(input_.get(), pkt);
}

}  // namespace engine::task_conversion
