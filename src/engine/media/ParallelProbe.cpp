#include "engine/media/ParallelProbe.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace engine {

struct ParallelProbe::Shared {
  Shared(std::vector<std::string> list, Dispatcher post, Delivery receive)
      : files(std::move(list)), dispatcher(std::move(post)), deliver(std::move(receive)), results(files.size()) {}

  const std::vector<std::string> files;
  const Dispatcher dispatcher;
  const Delivery deliver;
  std::atomic<std::size_t> nextToRead{0};
  // Set by the owner under `mutex`; the workers' reads poll it, and a worker posts only while it
  // is not set, under `mutex`, so that no post follows the owner's Cancel.
  std::atomic<bool> cancelled{false};
  bool dropDeliveries = false;  // owner thread only

  std::mutex mutex;  // guards results, nextToPost and the setting of cancelled
  std::vector<std::optional<ProbedFile>> results;
  std::size_t nextToPost = 0;
};

namespace {

constexpr int kReaderNiceStep = 4;

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec) && !ec;
}

}  // namespace

ParallelProbe::ParallelProbe(std::vector<std::string> files, int threads, Dispatcher dispatcher, Delivery deliver)
    : shared_(std::make_shared<Shared>(std::move(files), std::move(dispatcher), std::move(deliver))) {
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), shared_->files.size());
  workers_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([shared = shared_] { Work(shared); });
}

ParallelProbe::~ParallelProbe() {
  Cancel();
  // A worker holds the shared state it still uses and tells no one when it ends: the owner, and
  // the window it posts to, may be gone by then.
  for (std::thread& t : workers_) t.detach();
}

void ParallelProbe::Cancel() {
  shared_->dropDeliveries = true;
  // A worker posts under the lock: once it is taken here, the posts still to come see the flag.
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->cancelled.store(true);
}

int ParallelProbe::DefaultThreadCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores == 0 ? 2u : cores, 2u, 8u));
}

void ParallelProbe::Work(const std::shared_ptr<Shared>& shared) {
  // A little behind the thread that makes the rows, so that on a busy machine the window goes on
  // answering before the reads go faster. Best effort: a refusal leaves the reader as it is.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(nice + kReaderNiceStep, 19));
  for (;;) {
    if (shared->cancelled.load()) return;
    const std::size_t index = shared->nextToRead.fetch_add(1);
    if (index >= shared->files.size()) return;
    ProbedFile result;
    result.path = shared->files[index];
    result.isFile = IsRegularFile(result.path);
    if (result.isFile) result.readable = result.probe.LoadFile(result.path, std::string(), &shared->cancelled);

    // The files read so far without a gap go out together. Posting under the lock keeps the
    // posts, and so the deliveries, in the order of the list.
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->cancelled.load()) return;
    shared->results[index] = std::move(result);
    std::vector<ProbedFile> ready;
    while (shared->nextToPost < shared->results.size() && shared->results[shared->nextToPost]) {
      ready.push_back(std::move(*shared->results[shared->nextToPost]));
      shared->results[shared->nextToPost].reset();
      ++shared->nextToPost;
    }
    if (ready.empty() || !shared->dispatcher) continue;
    shared->dispatcher([shared, files = std::move(ready)]() mutable {
      if (!shared->dropDeliveries && shared->deliver) shared->deliver(files);
    });
  }
}

}  // namespace engine
