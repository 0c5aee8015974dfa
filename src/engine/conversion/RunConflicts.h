#pragma once
// Finds the tasks of a run that would overwrite a file the run reads or writes.
#include <string>
#include <vector>

namespace engine {

struct TaskFiles {
  std::string input;
  std::string output;  // empty when the task has no output
};

// For each task in index order: "" or why it may not write its output. A task may not write
// onto any task's input, nor onto a file an earlier task of the run writes. Paths are compared after
// resolving "." and "..", symbolic links and, for files that exist, hard links. Reads the file
// system (may block on a slow mount); takes time linear in the number of tasks.
std::vector<std::string> FindOutputConflicts(const std::vector<TaskFiles>& tasks);

}  // namespace engine
