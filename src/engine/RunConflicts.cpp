/*
 * Checks a run's tasks for outputs that would overwrite any task's input, or an output already
 * claimed by an earlier task. Paths are made absolute and normalized; files that exist are also
 * compared by filesystem identity. The result holds one reason per task, left empty when that task
 * has no conflict.
 */
#include "engine/RunConflicts.h"

#include <filesystem>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

struct Resolved {
  fs::path path;
  bool exists = false;
};

Resolved Resolve(const std::string& name) {
  std::error_code ec;
  Resolved r;
  // weakly_canonical resolves the part of the path that exists. On any error, the path is only
  // normalized lexically.
  r.path = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
  if (ec) r.path = fs::path(name).lexically_normal();
  r.exists = fs::exists(r.path, ec);
  return r;
}

bool SameFile(const Resolved& a, const Resolved& b) {
  if (a.path == b.path) return true;
  // fs::equivalent needs both files to exist; otherwise only the path comparison above counts.
  if (!a.exists || !b.exists) return false;
  std::error_code ec;
  return fs::equivalent(a.path, b.path, ec) && !ec;
}

}  // namespace

std::vector<std::string> FindOutputConflicts(const std::vector<TaskFiles>& tasks) {
  std::vector<Resolved> inputs, outputs;
  inputs.reserve(tasks.size());
  outputs.reserve(tasks.size());
  for (const auto& t : tasks) {
    inputs.push_back(Resolve(t.input));
    // A task without an output gets an empty Resolved, which is never compared.
    outputs.push_back(t.output.empty() ? Resolved{} : Resolve(t.output));
  }
  std::vector<std::string> reasons(tasks.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    if (tasks[i].output.empty()) continue;
    // Because k runs over all tasks, an output equal to its own task's input is caught too.
    for (std::size_t k = 0; k < tasks.size() && reasons[i].empty(); ++k)
      if (SameFile(outputs[i], inputs[k]))
        reasons[i] = "Output file " + tasks[i].output + " is the input file of task " + std::to_string(k) +
                     "; it is not overwritten.";
    for (std::size_t k = 0; k < i && reasons[i].empty(); ++k)
      if (!tasks[k].output.empty() && reasons[k].empty() && SameFile(outputs[i], outputs[k]))
        reasons[i] = "Output file " + tasks[i].output + " is already written by task " + std::to_string(k) +
                     " of this run.";
  }
  return reasons;
}

}  // namespace engine
