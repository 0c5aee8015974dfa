// Races planted between two threads around one frame, for the test that checks what the
// ThreadSanitizer build reports. The threads take turns as PlantedTurns.h says.
//
//   planted_frame_race MODE
// MODE: write-then-free     one thread writes a frame's pixels, the other frees the frame
//       memset-then-unref   one thread clears the pixels with memset, the other unrefs the frame
//       copy-then-free      one thread copies the pixels out (a snapshot), the other frees the frame
//       write-then-pool     one thread writes a pooled buffer, the other returns it and ends the pool
//       write-forgotten-then-free
//                           as write-then-free, but the writing thread goes on long enough that a
//                           small history (TSAN_OPTIONS history_size=0) no longer holds its write:
//                           the writer's stack is lost, and the race must still be reported
//       handed-reference    correct code: the reading thread holds its own reference and drops it
//                           before the other drops the last; only FFmpeg's reference count orders
//                           them, which TSan cannot see, so the build must stay quiet
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PlantedTurns.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

using planted::GoOnWorking;
using planted::PassTurn;
using planted::WaitForTurn;

AVFrame* NewFrame() {
  AVFrame* f = av_frame_alloc();
  if (!f) return nullptr;
  f->format = AV_PIX_FMT_YUV420P;
  f->width = 332;
  f->height = 198;
  if (av_frame_get_buffer(f, 0) < 0) av_frame_free(&f);
  return f;
}

// Not inlined, so that the report names the planted access.
[[gnu::noinline]] void WritePixels(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(x);
}

[[gnu::noinline]] void ClearPixels(uint8_t* row, int width) { std::memset(row, 16, static_cast<size_t>(width)); }

[[gnu::noinline]] int CopyPixels(const uint8_t* row, int width) {
  std::vector<uint8_t> snapshot(static_cast<size_t>(width));
  std::memcpy(snapshot.data(), row, snapshot.size());
  return snapshot[1];
}

int RunOnFrame(const std::string& mode) {
  AVFrame* frame = NewFrame();
  if (!frame) return 2;
  uint8_t* row = frame->data[0];
  const int width = frame->width;
  std::thread toucher([&] {
    WaitForTurn(1);
    if (mode == "write-then-free") {
      WritePixels(row, width);
    } else if (mode == "write-forgotten-then-free") {
      WritePixels(row, width);
      GoOnWorking();
    } else if (mode == "memset-then-unref") {
      ClearPixels(row, width);
    } else {
      CopyPixels(row, width);
    }
    PassTurn(2);
  });
  PassTurn(1);
  WaitForTurn(2);
  if (mode == "memset-then-unref") av_frame_unref(frame);
  av_frame_free(&frame);
  toucher.join();
  return 0;
}

int RunOnPool() {
  AVBufferPool* pool = av_buffer_pool_init(4096, nullptr);
  AVBufferRef* buffer = pool ? av_buffer_pool_get(pool) : nullptr;
  if (!buffer) return 2;
  uint8_t* row = buffer->data;
  std::thread toucher([&] {
    WaitForTurn(1);
    WritePixels(row, 332);
    PassTurn(2);
  });
  PassTurn(1);
  WaitForTurn(2);
  av_buffer_unref(&buffer);
  av_buffer_pool_uninit(&pool);
  toucher.join();
  return 0;
}

int RunHandedReference() {
  AVFrame* frame = NewFrame();
  AVFrame* copy = av_frame_alloc();
  AVFrame* handed = frame ? av_frame_clone(frame) : nullptr;
  if (!handed || !copy) return 2;
  copy->format = frame->format;
  copy->width = frame->width;
  copy->height = frame->height;
  if (av_frame_get_buffer(copy, 0) < 0) return 2;
  std::thread reader([&] {
    WaitForTurn(1);
    av_frame_copy(copy, handed);
    av_frame_free(&handed);
    PassTurn(2);
  });
  PassTurn(1);
  WaitForTurn(2);
  av_frame_free(&frame);
  reader.join();
  av_frame_free(&copy);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write-then-free" || mode == "write-forgotten-then-free" || mode == "memset-then-unref" ||
      mode == "copy-then-free") {
    return RunOnFrame(mode);
  }
  if (mode == "write-then-pool") return RunOnPool();
  if (mode == "handed-reference") return RunHandedReference();
  std::fprintf(stderr,
               "usage: planted_frame_race write-then-free|write-forgotten-then-free|memset-then-unref|"
               "copy-then-free|write-then-pool|handed-reference\n");
  return 2;
}
