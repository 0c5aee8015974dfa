#pragma once
// Whether the file a task writes is still the one its path names. Its folder may be removed, or
// the file deleted or replaced, while it is written: the writes still succeed, into a file no one
// can reach, so only the path itself tells that the output is gone. Converting thread.
#include <sys/types.h>
#include <string>

namespace engine {

class OutputIdentity {
 public:
  // Right after the output was created, while it is open: the file at `path` is the output.
  void Remember(const std::string& path);
  // "" while `path` still names the remembered file (or nothing was remembered), else why not.
  // The open output keeps its file in being, so no other file can take over its identity.
  std::string Check(const std::string& path) const;

 private:
  bool remembered_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace engine
