#pragma once
// Writes a preview picture as a BMP, JPEG, GIF or PNG file. Never replaces an existing file.
// The file is created first, under its name, and written after, so that the name can be taken
// on one thread and the picture written on another.
#include <cstdio>
#include <memory>
#include <string>

#include <sys/types.h>

#include "engine/media/FrameRGB.h"
#include "engine/player/SnapshotPicture.h"

namespace player {

// A snapshot file created empty under its name and not written yet. Moves only; one thread at a
// time. Dropped unwritten, it removes the file it created (and only that file).
class SnapshotFile {
 public:
  SnapshotFile() = default;
  SnapshotFile(SnapshotFile&&) noexcept = default;
  SnapshotFile& operator=(SnapshotFile&&) noexcept;
  ~SnapshotFile();

  const std::string& path() const { return path_; }

 private:
  struct Closer {
    void operator()(FILE* f) const {
      if (f) std::fclose(f);
    }
  };
  void Discard();       // closes and removes the file, when it is still open
  void Remove() const;  // removes the file created, when the name still leads to it

  std::string path_;
  std::unique_ptr<FILE, Closer> stream_;
  dev_t device_ = 0;  // known by device and inode, so that a name taken since is never removed
  ino_t inode_ = 0;

  friend bool CreateSnapshotFile(const std::string& path, SnapshotFile& file, std::string& error);
  friend bool WriteSnapshot(const engine::TSnapshotPicture& picture, const std::string& type, SnapshotFile& file,
                            std::string& error);
};

// Creates `path` (encoded for the file system already) new, with the user's umask. An existing
// name, a dangling link included, is a failure. False with `error` saying why. Any thread.
bool CreateSnapshotFile(const std::string& path, SnapshotFile& file, std::string& error);

// `type` is "BMP", "JPG", "GIF" or "PNG". Writes the picture into `file` and closes it; after a
// failure the file is removed and `error` says which step failed. A GIF is drawn with the
// picture's palette, which the engine made with it (a GIF without one fails). Any thread; the
// picture is only read.
bool WriteSnapshot(const engine::TSnapshotPicture& picture, const std::string& type, SnapshotFile& file,
                   std::string& error);

// Both steps at once.
bool WriteSnapshot(const engine::TSnapshotPicture& picture, const std::string& type, const std::string& path,
                   std::string& error);

}  // namespace player
