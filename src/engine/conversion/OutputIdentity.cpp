/*
 * Remembers the device and inode of the output at the moment it is created, and later compares
 * them with what the path names now. Check reports removal or replacement as error text.
 */
#include "engine/conversion/OutputIdentity.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace engine {

void OutputIdentity::Remember(const std::string& path) {
  struct stat st {};
  // A failed stat leaves nothing remembered, so Check then reports no error.
  remembered_ = ::stat(path.c_str(), &st) == 0;
  device_ = st.st_dev;
  inode_ = st.st_ino;
}

std::string OutputIdentity::Check(const std::string& path) const {
  if (!remembered_) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    return "Writing failed for " + path + ": the output file was removed while it was written (" +
           std::generic_category().message(err) + ")";
  }
  if (st.st_dev != device_ || st.st_ino != inode_) {
    return "Writing failed for " + path + ": the output file was replaced by another file while it was written";
  }
  return {};
}

}  // namespace engine
