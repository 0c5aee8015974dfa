#include "engine/common/FFLogger.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

namespace engine {

namespace {

std::once_flag g_installOnce;
std::atomic<int> g_nextThreadNumber{1};

// FFmpeg may hand over a line in pieces; the pieces of each thread are joined here.
thread_local std::string t_pendingLine;
thread_local int t_printPrefix = 1;
thread_local int t_threadNumber = 0;
// The loggers the calling thread is handing a line to; a delivery run at once by the dispatcher
// may destroy its own logger, and must not wait for itself.
thread_local std::vector<const void*> t_handingOver;

constexpr char kCutMark[] = " [cut]";
constexpr std::size_t kCapturedLines = 32;
constexpr std::size_t kLinesTold = 3;

thread_local ThreadLogCapture* t_capture = nullptr;

}  // namespace

std::mutex& TFFLogger::RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<std::weak_ptr<TFFLogger::Shared>>& TFFLogger::Registry() {
  static std::vector<std::weak_ptr<Shared>> registry;
  return registry;
}

int TFFLogger::CurrentThreadNumber() {
  if (t_threadNumber == 0) t_threadNumber = g_nextThreadNumber.fetch_add(1);
  return t_threadNumber;
}

// FFmpeg's log callback is one global pointer that FFmpeg reads without synchronisation, so it
// is installed once and never changed again; while no logger exists it passes lines on to
// FFmpeg's own output.
void TFFLogger::LogCallback(void* avcl, int level, const char* fmt, va_list args) {
  if (t_capture && level <= AV_LOG_ERROR) {
    va_list copy;
    va_copy(copy, args);
    t_capture->Add(avcl, fmt, copy);
    va_end(copy);
  }
  if (level > av_log_get_level()) return;
  std::vector<std::shared_ptr<Shared>> targets;
  {
    std::lock_guard lock(RegistryMutex());
    for (const auto& weak : Registry())
      if (auto shared = weak.lock()) targets.push_back(std::move(shared));
  }
  if (targets.empty()) {
    av_log_default_callback(avcl, level, fmt, args);
    return;
  }
  char piece[1024];
  const int length = av_log_format_line2(avcl, level, fmt, args, piece, sizeof piece, &t_printPrefix);
  if (length < 0) return;
  t_pendingLine += piece;
  if (length >= static_cast<int>(sizeof piece)) {
    // Cut at the buffer's size, the piece has lost its line end; taken as a whole line, it
    // does not run into the next one.
    if (!t_pendingLine.empty() && t_pendingLine.back() == '\n') t_pendingLine.pop_back();
    t_pendingLine += kCutMark;
  } else {
    if (t_pendingLine.empty() || t_pendingLine.back() != '\n') return;
    t_pendingLine.pop_back();
  }
  Line line{CurrentThreadNumber(), level, std::move(t_pendingLine)};
  t_pendingLine.clear();
  for (std::size_t i = 0; i < targets.size(); ++i) Push(targets[i], i + 1 == targets.size() ? std::move(line) : line);
}

TFFLogger::TFFLogger(Dispatcher dispatcher, std::size_t capacity) : shared_(std::make_shared<Shared>()) {
  shared_->capacity = capacity == 0 ? 1 : capacity;
  shared_->dispatcher = std::move(dispatcher);
  shared_->owner = this;
  {
    std::lock_guard lock(RegistryMutex());
    Registry().push_back(shared_);
  }
  InstallCallback();
}

void TFFLogger::InstallCallback() {
  std::call_once(g_installOnce, [] { av_log_set_callback(&TFFLogger::LogCallback); });
}

TFFLogger::~TFFLogger() {
  {
    std::lock_guard lock(RegistryMutex());
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end();) {
      const auto shared = it->lock();
      it = (!shared || shared == shared_) ? registry.erase(it) : it + 1;
    }
  }
  {
    std::unique_lock lock(shared_->useMutex);
    shared_->closed = true;
    const auto own = std::count(t_handingOver.begin(), t_handingOver.end(), shared_.get());
    shared_->useEnded.wait(lock, [&] { return shared_->users <= own; });
  }
  shared_->owner = nullptr;
}

void TFFLogger::Add(int level, const std::string& message) {
  Push(shared_, Line{CurrentThreadNumber(), level, message});
}

void TFFLogger::Push(const std::shared_ptr<Shared>& shared, Line line) {
  {
    std::lock_guard lock(shared->useMutex);
    if (shared->closed) return;
    ++shared->users;
  }
  struct HandOver {
    Shared& shared;
    explicit HandOver(Shared& s) : shared(s) { t_handingOver.push_back(&s); }
    ~HandOver() {
      t_handingOver.pop_back();
      {
        std::lock_guard lock(shared.useMutex);
        --shared.users;
      }
      shared.useEnded.notify_all();
    }
  } handOver(*shared);
  bool post = false;
  {
    std::lock_guard lock(shared->mutex);
    if (shared->lines.size() >= shared->capacity) {
      shared->lines.pop_front();
      ++shared->dropped;
    }
    shared->lines.push_back(std::move(line));
    if (!shared->deliveryPosted) {
      shared->deliveryPosted = true;
      post = true;
    }
  }
  // One delivery is outstanding at a time; it takes every line gathered until it runs.
  if (post && shared->dispatcher) {
    std::weak_ptr<Shared> weak = shared;
    shared->dispatcher([weak] { Deliver(weak); });
  }
}

void TFFLogger::Deliver(const std::weak_ptr<Shared>& weak) {
  const auto shared = weak.lock();
  if (!shared) return;
  std::deque<Line> lines;
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(shared->mutex);
    lines.swap(shared->lines);
    dropped = shared->dropped;
    shared->dropped = 0;
    shared->deliveryPosted = false;
  }
  if (dropped > 0)
    lines.push_front(Line{0, AV_LOG_WARNING, std::to_string(dropped) + " earlier log lines were dropped"});
  for (const auto& line : lines) {
    // The handler may be detached, or the logger destroyed, by an earlier line's handler.
    TFFLogger* owner = shared->owner;
    if (!owner || !owner->OnLog) return;
    const auto handler = owner->OnLog;  // a copy: the handler may replace itself
    handler(line.threadNumber, line.level, line.message);
  }
}

ThreadLogCapture::ThreadLogCapture() : outer_(t_capture) {
  TFFLogger::InstallCallback();
  t_capture = this;
}

ThreadLogCapture::~ThreadLogCapture() { t_capture = outer_; }

const ThreadLogCapture* ThreadLogCapture::Current() { return t_capture; }

void ThreadLogCapture::Add(const void* object, const char* fmt, va_list args) {
  char piece[1024];
  const int length = std::vsnprintf(piece, sizeof piece, fmt, args);
  if (length < 0) return;
  pending_ += piece;
  if (static_cast<std::size_t>(length) < sizeof piece && (pending_.empty() || pending_.back() != '\n')) return;
  while (!pending_.empty() && (pending_.back() == '\n' || pending_.back() == ' ')) pending_.pop_back();
  if (!pending_.empty()) {
    if (entries_.size() >= kCapturedLines) entries_.pop_front();
    entries_.push_back(Entry{object, std::move(pending_)});
  }
  pending_.clear();
}

std::string ThreadLogCapture::LinesOf(const void* object, const void* also) const {
  std::vector<const std::string*> lines;
  for (auto it = entries_.rbegin(); it != entries_.rend() && lines.size() < kLinesTold; ++it) {
    if (!it->object || (it->object != object && it->object != also)) continue;
    const bool seen = std::any_of(lines.begin(), lines.end(), [&](const std::string* l) { return *l == it->line; });
    if (!seen) lines.push_back(&it->line);
  }
  std::string text;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) text += (text.empty() ? "" : "; ") + **it;
  return text;
}

}  // namespace engine
