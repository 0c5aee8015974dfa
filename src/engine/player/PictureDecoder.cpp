#include "engine/player/PictureDecoder.h"

#include <new>
#include <utility>

namespace engine {

namespace {

// Packets waiting for the decoder: enough to keep it busy, few enough that a flush forgets little.
constexpr size_t kPacketsWaiting = 8;
// Pictures decoded ahead of the one the player shows.
constexpr size_t kPicturesWaiting = 3;

}  // namespace

PictureDecoder::PictureDecoder(AVCodecContext* codec) : codec_(codec), thread_(&PictureDecoder::Run, this) {}

PictureDecoder::~PictureDecoder() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool PictureDecoder::Wants() {
  std::lock_guard lock(mutex_);
  return packets_.size() < kPacketsWaiting;
}

void PictureDecoder::Send(PacketPtr packet) {
  {
    std::lock_guard lock(mutex_);
    packets_.push_back({std::move(packet), flushes_});
  }
  changed_.notify_all();
}

FramePtr PictureDecoder::Take() {
  FramePtr picture;
  {
    std::lock_guard lock(mutex_);
    if (failed_) throw std::bad_alloc();
    if (pictures_.empty()) return picture;
    picture = std::move(pictures_.front());
    pictures_.pop_front();
  }
  changed_.notify_all();
  return picture;
}

bool PictureDecoder::Ended() {
  std::lock_guard lock(mutex_);
  return ended_ && pictures_.empty();
}

void PictureDecoder::Flush() {
  std::deque<Item> packets;
  std::deque<FramePtr> pictures;
  {
    std::lock_guard lock(mutex_);
    ++flushes_;
    ended_ = false;
    packets.swap(packets_);
    pictures.swap(pictures_);
  }
  changed_.notify_all();
}

void PictureDecoder::Run() {
  uint64_t decoded = 0;  // the flush the decoder's state belongs to
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || (!packets_.empty() && pictures_.size() < kPicturesWaiting); });
      if (stop_) return;
      item = std::move(packets_.front());
      packets_.pop_front();
    }
    if (item.flushes != decoded) {
      avcodec_flush_buffers(codec_);
      decoded = item.flushes;
    }
    if (!DecodeItem(item)) return;
  }
}

bool PictureDecoder::DecodeItem(Item& item) {
  codec_->skip_frame = skip_.load();
  const bool end = !item.packet;
  int err = avcodec_send_packet(codec_, item.packet.get());
  item.packet.reset();
  // Every picture is taken after each packet, so the decoder always has room for the next; a
  // damaged packet is skipped. The decoder's threads tell of their failures here too.
  if (err == AVERROR(ENOMEM)) {
    Fail();
    return true;
  }
  if (err < 0 && !end) return true;
  while (err >= 0 || end) {
    FramePtr picture(av_frame_alloc());
    err = picture ? avcodec_receive_frame(codec_, picture.get()) : AVERROR(ENOMEM);
    if (err < 0) break;  // wants the next packet, is drained, or a picture was damaged
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || flushes_ != item.flushes || pictures_.size() < kPicturesWaiting; });
    if (stop_) return false;
    if (flushes_ != item.flushes) return true;  // forgotten; the next packet starts again
    pictures_.push_back(std::move(picture));
  }
  if (err == AVERROR(ENOMEM)) {
    Fail();
    return true;
  }
  std::lock_guard lock(mutex_);
  if (end && flushes_ == item.flushes) ended_ = true;
  return true;
}

// The player learns of it from Take, and ends.
void PictureDecoder::Fail() {
  std::lock_guard lock(mutex_);
  failed_ = true;
}

}  // namespace engine
