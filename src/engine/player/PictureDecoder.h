#pragma once
// The preview's picture decoder, on a thread of its own: the player's thread reads the file,
// feeds the sound and shows the pictures, and never waits for a picture to be decoded. A large
// picture on a busy machine holds its decoder for most of a second now and then (its threads
// wait on each other), which the sound, fed by the player's thread, must never notice.
//
// Packets go in, decoded pictures come out in order, a few of each waiting at most. A flush
// forgets everything handed over or decoded before it, and the decoder starts again with the
// next packet (after a seek, or when packets are left out to catch up with the sound).
//
// Threads: the player thread makes it, calls every member and destroys it, which ends the
// decoding thread. From the making on, only the decoding thread calls the decoder. The two meet
// under `mutex_`, which guards the queues and the count of flushes; nothing else is taken while
// it is held, and packets and pictures are let go after it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/common/AvHandles.h"

namespace engine {

class PictureDecoder {
 public:
  // Starts the decoding thread for `codec`, which it uses alone from now on. Throws
  // std::system_error when no thread can be started.
  explicit PictureDecoder(AVCodecContext* codec);
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Room for another packet.
  bool Wants();
  // Hands over a packet to decode; an empty one is the end: the decoder gives out what it holds,
  // and then Ended says so.
  void Send(PacketPtr packet);
  // The next picture decoded, or an empty pointer while none is ready. Throws std::bad_alloc
  // when the decoder ran out of memory.
  FramePtr Take();
  // The end was handed over and every picture before it taken.
  bool Ended();
  // Forgets every packet handed over and every picture not yet taken.
  void Flush();
  // What the decoder leaves out of the packets it decodes from now on (its skip_frame).
  void Skip(AVDiscard discard) { skip_.store(discard); }

 private:
  struct Item {
    PacketPtr packet;  // empty: the end
    uint64_t flushes = 0;
  };
  void Run();
  // Decodes one packet or the end; false when the thread is to end.
  bool DecodeItem(Item& item);
  void Fail();

  AVCodecContext* const codec_;
  std::atomic<AVDiscard> skip_{AVDISCARD_DEFAULT};

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> packets_;
  std::deque<FramePtr> pictures_;
  uint64_t flushes_ = 0;
  bool ended_ = false;  // the end of the latest flush's packets was decoded
  bool failed_ = false;
  bool stop_ = false;

  std::thread thread_;  // last: it starts with everything above in place
};

}  // namespace engine
