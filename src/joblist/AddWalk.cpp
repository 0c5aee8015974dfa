/*
 * Hands the walk's paths to a ParallelProbe, queues the files each delivery brings in the order
 * the deliveries arrive, and hands them out one at a time through takeNext, counting them against
 * the walk's length.
 */
#include "joblist/AddWalk.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/FileSystemPath.h"

namespace joblist {

AddWalk::AddWalk(Command command, const QStringList& walk, int rowsBefore, engine::Dispatcher dispatcher,
                 std::function<void()> onRead)
    : command_(command), rowsBefore_(rowsBefore), size_(walk.size()) {
  std::vector<std::string> files;
  files.reserve(static_cast<std::size_t>(walk.size()));
  for (const QString& path : walk) files.push_back(platform::FileSystemPath(path));
  reader_ = std::make_unique<engine::ParallelProbe>(
      std::move(files), engine::ParallelProbe::DefaultThreadCount(), std::move(dispatcher),
      [this, onRead = std::move(onRead)](std::vector<engine::ProbedFile>& read) {
        for (engine::ProbedFile& file : read) ready_.push_back(std::move(file));
        if (onRead) onRead();
      });
}

AddWalk::~AddWalk() = default;

std::optional<engine::ProbedFile> AddWalk::takeNext() {
  if (ready_.empty()) return std::nullopt;
  engine::ProbedFile file = std::move(ready_.front());
  ready_.pop_front();
  // allTaken compares this count with the number of paths, so it turns true once as many files
  // were taken as the walk has paths; an empty walk is all taken from the start.
  ++taken_;
  return file;
}

QStringList LastToFirst(const QStringList& chosen) {
  QStringList walk;
  walk.reserve(chosen.size());
  // Chosen a, b, c gives the walk c, b, a.
  for (qsizetype i = chosen.size() - 1; i >= 0; --i) walk << chosen[i];
  return walk;
}

}  // namespace joblist
