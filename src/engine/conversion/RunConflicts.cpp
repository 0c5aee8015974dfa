#include "engine/conversion/RunConflicts.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>

namespace engine {

namespace {

namespace fs = std::filesystem;

// What names one file: the device and inode of a file that exists (so that hard links and every
// other way of reaching it meet), else the path with ".", ".." and symbolic links resolved.
std::string FileKey(const std::string& name) {
  std::error_code ec;
  fs::path path = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
  if (ec) path = fs::path(name).lexically_normal();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return "path " + path.native();
}

}  // namespace

std::vector<std::string> FindOutputConflicts(const std::vector<TaskFiles>& tasks) {
  // Each file once in a table: linear in the number of tasks, however long the list.
  std::unordered_map<std::string, std::size_t> readBy;  // file -> first task reading it
  readBy.reserve(tasks.size());
  for (std::size_t k = 0; k < tasks.size(); ++k) readBy.emplace(FileKey(tasks[k].input), k);

  std::unordered_map<std::string, std::size_t> writtenBy;  // file -> the task allowed to write it
  writtenBy.reserve(tasks.size());
  std::vector<std::string> reasons(tasks.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    if (tasks[i].output.empty()) continue;
    const std::string key = FileKey(tasks[i].output);
    if (const auto input = readBy.find(key); input != readBy.end()) {
      reasons[i] = "Output file " + tasks[i].output + " is the input file of task " + std::to_string(input->second) +
                   "; it is not overwritten.";
    } else if (const auto [writer, first] = writtenBy.emplace(key, i); !first) {
      reasons[i] = "Output file " + tasks[i].output + " is already written by task " + std::to_string(writer->second) +
                   " of this run.";
    }
  }
  return reasons;
}

}  // namespace engine
