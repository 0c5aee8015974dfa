// The preview player's seeks: taking a seek asked for, landing it in stages, each further back,
// until the first frame after the landing comes at or before the target. Player thread.
#include "engine/player/PlayerLoop.h"

#include <algorithm>

namespace engine {

bool PlayerLoop::TakeCommand() {
  int64_t target = 0;
  {
    std::lock_guard lock(s_.mutex);
    if (s_.stop) return false;
    if (!s_.seekPending) return true;
    s_.seekPending = false;
    target = s_.seekTarget;
    takenSeek_ = s_.seeksRequested;
  }
  StartSeek(target);
  return true;
}

void PlayerLoop::StartSeek(int64_t target) {
  seekTarget_ = target;
  seekStage_ = 0;
  triedStartByTime_ = false;
  triedStartByBytes_ = false;
  seekFailed_ = false;
  showFrom_ = target;
  awaitingFirstFrame_ = true;
  beforeTarget_.reset();
  if (!NextSeekStage()) {
    seekFailed_ = true;
    eof_ = true;
  }
}

// Seeks to the next landing point: the target, then further back by 1, 2, 4 ... seconds, then
// the file's start by time and by bytes (demuxers without an index land where they can, often
// a GOP late, and some cannot seek by time at all). False when no stage is left.
bool PlayerLoop::NextSeekStage() {
  AVFormatContext* input = s_.input.get();
  for (;;) {
    const int stage = seekStage_++;
    const int64_t back = stage == 0 ? 0 : int64_t{1'000'000} << std::min(stage - 1, 30);
    int err = 0;
    if (seekTarget_ > firstPts_ && seekTarget_ - back > firstPts_) {
      err = av_seek_frame(input, -1, seekTarget_ - back + s_.startTime, AVSEEK_FLAG_BACKWARD);
    } else if (!triedStartByTime_) {
      triedStartByTime_ = true;
      err = av_seek_frame(input, -1, s_.startTime, AVSEEK_FLAG_BACKWARD);
    } else if (!triedStartByBytes_) {
      triedStartByBytes_ = true;
      if (input->iformat->flags & AVFMT_NO_BYTE_SEEK) continue;
      err = av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE);
    } else {
      return false;
    }
    if (err < 0) continue;
    if (pictures_) {
      pictures_->Flush();
      pictureSkip_.Reset();
      pictures_->Skip(pictureSkip_.Discard());
    }
    if (s_.audio) avcodec_flush_buffers(s_.audio.get());
    sound_.Clear();
    soundStarted_ = false;
    soundEnd_ = AV_NOPTS_VALUE;
    swr_.reset();
    pendingSound_.clear();
    beforeTarget_.reset();
    readAhead_.clear();
    readAheadBytes_ = 0;
    soundAhead_.clear();
    pictureLate_ = false;
    skipToKeyFrame_ = false;
    flushPicture_ = false;
    readAheadEnd_ = 0;
    eof_ = false;
    inputEnded_ = false;
    landingChecked_ = false;
    lastPts_ = seekTarget_;
    videoTimes_.next = AV_NOPTS_VALUE;
    audioTimes_.next = AV_NOPTS_VALUE;
    return true;
  }
}

// Looks at the first frame of the stream that positions the file after a landing: when it
// comes after the target, the landing was too late and the next stage is under way.
bool PlayerLoop::LandedLate(int64_t pts, int64_t length) {
  if (landingChecked_) return false;
  landingChecked_ = true;
  if (pts <= std::max(seekTarget_, firstPts_) + length) return false;
  if (triedStartByBytes_) return false;  // nothing earlier to go to: show what there is
  if (!NextSeekStage()) return false;
  interrupted_ = true;
  return true;
}

}  // namespace engine
