// The preview player's reading, and reading ahead: the sound is kept fed first, from the sound
// packets read earlier or by reading on, the picture packets met meanwhile kept for later; sound
// packets read while the sound has enough wait their turn, so that the picture's decoding never
// waits on the sound. A picture that falls behind the sound is caught up by leaving out packets
// up to a key frame. Player thread.
#include "engine/player/PlayerLoop.h"

#include <new>

namespace engine {

namespace {

// Picture packets read ahead, at most, to reach the sound stored after them.
constexpr size_t kMaxReadAhead = 1024;
constexpr size_t kMaxReadAheadBytes = size_t{32} << 20;

}  // namespace

int PlayerLoop::ReadPacket(AVPacket* packet) {
  if (!readAhead_.empty()) {
    readAheadBytes_ -= static_cast<size_t>(readAhead_.front()->size);
    av_packet_move_ref(packet, readAhead_.front().get());
    readAhead_.pop_front();
    return 0;
  }
  if (readAheadEnd_ < 0) return readAheadEnd_;
  for (;;) {
    const int err = av_read_frame(s_.input.get(), packet);
    if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (err < 0 || !SkippedPicturePacket(packet)) return err;
    av_packet_unref(packet);
  }
}

bool PlayerLoop::ReadAheadFull() const {
  return readAhead_.size() >= kMaxReadAhead || readAheadBytes_ >= kMaxReadAheadBytes;
}

// The sound plays (or is about to), has less than its lead queued, and more of it can be had.
bool PlayerLoop::SoundWanted() {
  if (!s_.audio || soundFailed_ || awaitingFirstFrame_) return false;
  if (sound_.IsOpen() && sound_.QueuedMicros() >= kSoundLead) return false;
  if (!soundAhead_.empty()) return true;
  if (readAheadEnd_ != 0) return false;
  // Before the sound has started, the picture is read ahead only so far to find it: the sound
  // stream may hold nothing at all.
  return sound_.IsOpen() || !ReadAheadFull();
}

// A sound packet read now waits behind those read before it, and while the sound has its lead.
bool PlayerLoop::SoundHasEnough() {
  return !soundAhead_.empty() || (sound_.IsOpen() && !awaitingFirstFrame_ && sound_.QueuedMicros() >= kSoundLead);
}

void PlayerLoop::DecodeSoundAhead() {
  const PacketPtr packet = std::move(soundAhead_.front());
  soundAhead_.pop_front();
  DecodeSound(packet.get());
}

// Feeds the sound up to its lead: from the sound packets read earlier, then by reading on. Files
// store a second or more of picture before the sound that plays with it, and the picture's
// decoder hands out each picture several packets after it took it in.
void PlayerLoop::FeedSound() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  while (SoundWanted() && !interrupted_) {
    if (!soundAhead_.empty()) {
      DecodeSoundAhead();
      continue;
    }
    const int err = av_read_frame(s_.input.get(), packet.get());
    if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (err < 0) {
      readAheadEnd_ = err;
      return;
    }
    if (packet->stream_index == s_.audioStream) {
      DecodeSound(packet.get());
      av_packet_unref(packet.get());
    } else if (packet->stream_index == s_.videoStream && !SkippedPicturePacket(packet.get())) {
      if (ReadAheadFull()) LeavePictureOut();
      readAheadBytes_ += static_cast<size_t>(packet->size);
      readAhead_.push_back(std::move(packet));
      packet.reset(av_packet_alloc());
      if (!packet) throw std::bad_alloc();
    } else {
      av_packet_unref(packet.get());
    }
  }
}

std::optional<int64_t> PlayerLoop::PacketTime(const AVPacket* packet) const {
  const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
  if (ts == AV_NOPTS_VALUE) return std::nullopt;
  return av_rescale_q(ts, s_.input->streams[s_.videoStream]->time_base, AVRational{1, AV_TIME_BASE}) - s_.startTime;
}

// The picture's packets read ahead fill all the room while the sound still wants feeding: the
// picture has fallen that far behind the sound. The packets before the last key frame among
// them are left out, or all of them and those that follow up to the next key frame.
void PlayerLoop::LeavePictureOut() {
  size_t key = readAhead_.size();
  while (key > 0 && !(readAhead_[key - 1]->flags & AV_PKT_FLAG_KEY)) --key;
  const size_t drop = key > 1 ? key - 1 : readAhead_.size();
  for (size_t i = 0; i < drop; ++i) {
    readAheadBytes_ -= static_cast<size_t>(readAhead_.front()->size);
    readAhead_.pop_front();
  }
  if (readAhead_.empty()) skipToKeyFrame_ = true;
  flushPicture_ = true;
}

// While the picture waits for its next key frame, the packets before it are left out.
bool PlayerLoop::SkippedPicturePacket(const AVPacket* packet) {
  if (!skipToKeyFrame_ || packet->stream_index != s_.videoStream) return false;
  if (!(packet->flags & AV_PKT_FLAG_KEY)) return true;
  skipToKeyFrame_ = false;
  return false;
}

// A picture came too late to be shown: when a key frame read ahead is due already, every
// picture before it would come too late as well. They are left out, and the decoder starts
// again from that key frame.
void PlayerLoop::CatchUpPicture() {
  if (!pictureLate_ || readAhead_.empty()) return;
  pictureLate_ = false;
  const int64_t now = Position();
  for (size_t key = readAhead_.size(); key-- > 0;) {
    const AVPacket* packet = readAhead_[key].get();
    if (!(packet->flags & AV_PKT_FLAG_KEY)) continue;
    const std::optional<int64_t> time = PacketTime(packet);
    if (!time || *time > now) continue;
    for (size_t i = 0; i < key; ++i) {
      readAheadBytes_ -= static_cast<size_t>(readAhead_.front()->size);
      readAhead_.pop_front();
    }
    flushPicture_ = true;
    return;
  }
}

}  // namespace engine
