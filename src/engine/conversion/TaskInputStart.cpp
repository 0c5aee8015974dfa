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

// Reads the input's first packets into startPackets_ until each picture and sound stream has a
// few, the file ends or the bounds are reached.
void TaskConverter::ReadStartPackets() {
  std::vector<int> counts(input_->nb_streams, 0);
  int64_t bytes = 0;
  auto enough = [&] {
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
      const AVMediaType type = input_->streams[i]->codecpar->codec_type;
      if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && counts[i] < kStartPacketsEach) return false;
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

// Mends the times of the packets held and sets the input's offset from where it really starts;
// the length the input states is measured from there too.
void TaskConverter::JudgeInputStart() {
  ReadStartPackets();
  std::vector<StartPacket> times;
  times.reserve(startPackets_.size());
  for (const PacketPtr& pkt : startPackets_) {
    const AVRational tb = input_->streams[pkt->stream_index]->time_base;
    times.push_back({static_cast<std::size_t>(pkt->stream_index), Micros(pkt->dts, tb), Micros(pkt->pts, tb),
                     pkt->duration > 0 ? av_rescale_q(pkt->duration, tb, AV_TIME_BASE_Q) : 0});
  }
  const std::optional<int64_t> judged = MendStartTimes(times);
  for (std::size_t i = 0; i < times.size(); ++i) {
    AVPacket& pkt = *startPackets_[i];
    const AVRational tb = input_->streams[pkt.stream_index]->time_base;
    // Untouched times are left as they were, not rounded through microseconds.
    if (times[i].dts != Micros(pkt.dts, tb)) pkt.dts = Ticks(times[i].dts, tb);
    if (times[i].pts != Micros(pkt.pts, tb)) pkt.pts = Ticks(times[i].pts, tb);
  }
  // A stream whose stated start is far from where its packets start took it from a broken time;
  // the demuxer measured its length from there as well, so that its stated end says nothing.
  brokenStart_.assign(input_->nb_streams, false);
  int64_t trustedEnd = 0;
  bool anyTrustedEnd = false;
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    const AVStream* st = input_->streams[i];
    if (st->start_time == AV_NOPTS_VALUE) continue;
    const int64_t stated = av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
    std::optional<int64_t> first;
    for (const StartPacket& p : times) {
      const std::optional<int64_t> t = p.pts ? p.pts : p.dts;
      if (p.stream == i && t && (!first || *t < *first)) first = t;
    }
    brokenStart_[i] = first && std::abs(*first - stated) > TimestampContinuity::kLargeJump;
    if (!brokenStart_[i] && st->duration != AV_NOPTS_VALUE && st->duration > 0) {
      const int64_t end = av_rescale_q(st->start_time + st->duration, st->time_base, AV_TIME_BASE_Q);
      trustedEnd = anyTrustedEnd ? std::max(trustedEnd, end) : end;
      anyTrustedEnd = true;
    }
  }
  if (input_->start_time == AV_NOPTS_VALUE) {
    contentLength_ = std::max<int64_t>(input_->duration, 0);
    return;
  }
  int64_t start = input_->start_time;
  if (judged && std::abs(*judged - start) > TimestampContinuity::kLargeJump) {
    av_log(nullptr, AV_LOG_WARNING, "%s: broken start time %.3f s; the content starts at %.3f s\n",
           in_.FileName.c_str(), start / 1e6, *judged / 1e6);
    start = *judged;
  }
  inputOffset_ = -start;
  int64_t end = input_->duration > 0 ? input_->start_time + input_->duration : start;
  if (std::find(brokenStart_.begin(), brokenStart_.end(), true) != brokenStart_.end() && anyTrustedEnd)
    end = trustedEnd;
  contentLength_ = input_->duration > 0 ? std::max<int64_t>(end - start, 0) : 0;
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
