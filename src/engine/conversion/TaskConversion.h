#pragma once
// Converting one input to one output, with the semantics of the ffmpeg command-line tool on
// the same options.
//
// ConversionResult carries a `warning` beside the error for an input that ends early (a
// truncated file): the task is finished, yet the user should be told.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/ThreadPriority.h"
#include "engine/conversion/EngineOptions.h"

namespace engine {

// Written by the converting thread, read from any thread at any moment.
struct ConversionProgress {
  std::atomic<int64_t> CurrentDuration{0};  // microseconds converted, measured from the input's start time
  std::atomic<int64_t> TotalDuration{0};    // microseconds, 0 or less when unknown
  std::atomic<int64_t> CurrentSize{0};      // bytes written so far
  std::atomic<int64_t> FrameNumber{0};
  std::atomic<double> FPS{0};
  std::atomic<double> BitRate{0};  // bit/s
  std::atomic<double> Quality{0};
};

// The steps each converted stream runs, one item at a time.
enum class ConversionStep { Decoding, Filtering, Encoding };

// Supplied by the caller. stopRequested, pauseRequested and pausePoint are invoked on the converting thread
// only; wantPreview and preview on the one thread that encodes the task's video (the converting
// thread when the task runs its stages on one thread).
struct ConversionControl {
  // Polled between packets, while waiting for the other stages and from FFmpeg's interrupt
  // callback (must be cheap).
  std::function<bool()> stopRequested;
  // Called between packets; blocks while the run is paused, returns at once when stopping. Every
  // stage of the task stands still while it blocks.
  std::function<void()> pausePoint;
  // Optional, cheap: false when pausePoint will not block, so the stages need not be held.
  std::function<bool()> pauseRequested;
  // Asked at most once per converted video frame; true when a preview copy is wanted now.
  std::function<bool()> wantPreview;
  // A small scaled RGB24 copy of the latest frame.
  std::function<void(int width, int height, std::vector<uint8_t> rgb24)> preview;
  // The task's share of the cores: upper bound for each codec's threads (a video encoder that
  // runs frames on threads of its own takes half as many again); 0 = automatic as the ffmpeg
  // tool sets it. With a bound of one the task's stages run on the converting thread.
  int maxCodecThreads = 0;
  // The priority the caller gave the converting thread; the task's stage threads take it too.
  TThreadPriority threadPriority = tpNormal;
  // Optional. As the task starts it hands the caller a function that wakes its converting thread
  // wherever that waits (for room between the stages, for them to finish, for more input), so
  // that it asks stopRequested and calls pausePoint again at once; as it ends it hands an empty
  // one. The caller calls what it holds, from any thread, after each change that stopRequested
  // or pauseRequested is to see.
  std::function<void(std::function<void()> wake)> wakeOnChange;
  // The longest the converting thread waits without asking stopRequested and calling pausePoint
  // (which may report progress): a change that does not wake it is seen this late.
  std::chrono::milliseconds askEvery{20};
  // Tests only: called on the thread that runs a stream's step, before the step takes an item;
  // what it throws, the step throws.
  std::function<void(bool video, ConversionStep step)> beforeStep;
};

struct ConversionResult {
  bool finished = false;  // converted to the end, trailer written
  bool stopped = false;   // broken off by stopRequested; trailer written so what was converted plays
  std::string error;      // non-empty when it failed (file, stream, step and FFmpeg's message); output removed.
                          // Also after a stop when finishing the output failed; `stopped` is then false
  std::string warning;    // non-empty when finished but the input ended well before its stated length
};

// Runs until the task ends, on the calling thread and, unless control.maxCodecThreads is one,
// on a few stage threads of its own that end before it returns; the output path is
// out.FileName. Several tasks may run at once on different threads, each with its own records
// and progress.
ConversionResult ConvertTask(const TInputOptions& in, const TOutputOptions& out, const ConversionControl& control,
                             ConversionProgress& progress);

// Any thread. "" when `out` is a valid output for `in`, else the reason: no container for the target,
// name or extension; a frame size, frame rate or aspect that does not parse or is not
// positive; an unknown encoder preset; an output that is the input itself; an existing output that
// is a folder or no regular file (a pipe, device or socket).
std::string ValidateOutput(const TInputOptions& in, const TOutputOptions& out);

}  // namespace engine
