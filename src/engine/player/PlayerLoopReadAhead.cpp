// The preview player's reading, and reading ahead: while a picture waits for its time, the sound
// stored after it is read and queued, the picture packets met meanwhile kept for later. Player
// thread.
#include "engine/player/PlayerLoop.h"

#include <new>

namespace engine {

namespace {

// Packets of the picture read ahead, at most, to reach the sound stored after them.
constexpr size_t kMaxReadAhead = 1024;

}  // namespace

int PlayerLoop::ReadPacket(AVPacket* packet) {
  if (!readAhead_.empty()) {
    av_packet_move_ref(packet, readAhead_.front().get());
    readAhead_.pop_front();
    return 0;
  }
  if (readAheadEnd_ < 0) return readAheadEnd_;
  const int err = av_read_frame(s_.input.get(), packet);
  if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
  return err;
}

bool PlayerLoop::SoundWanted() {
  return s_.audio && sound_.IsOpen() && !awaitingFirstFrame_ && readAheadEnd_ == 0 &&
         readAhead_.size() < kMaxReadAhead && sound_.QueuedMicros() < kSoundLead;
}

// While a picture waits for its time, reads on until the sound has enough queued: files store
// a second or more of picture before the sound that plays with it, and sound that runs dry
// would hold the clock back.
void PlayerLoop::FeedSound() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  while (SoundWanted() && !interrupted_) {
    const int err = av_read_frame(s_.input.get(), packet.get());
    if (err == AVERROR(ENOMEM)) throw std::bad_alloc();
    if (err < 0) {
      readAheadEnd_ = err;
      return;
    }
    if (packet->stream_index == s_.audioStream) {
      Decode(s_.audio.get(), packet.get());
      av_packet_unref(packet.get());
    } else if (packet->stream_index == s_.videoStream) {
      readAhead_.push_back(std::move(packet));
      packet.reset(av_packet_alloc());
      if (!packet) throw std::bad_alloc();
    } else {
      av_packet_unref(packet.get());
    }
  }
}

}  // namespace engine
