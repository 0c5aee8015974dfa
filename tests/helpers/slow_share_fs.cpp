// A read-only view of one folder through FUSE, as slow to open a file as a distant share. What
// each open does is read from a control file at that moment:
//   missing, empty or a number   waits that many milliseconds (none when missing or empty)
//   "hold"                       waits while the control file still says so
//   "hold-reopen"                the same for a file that was opened before; a first open passes
// so that a test can keep an open under way as long as it likes and then let it go.
//
//   slow_share_fs <folder> <mount point> <control file> [FUSE options...]
#define FUSE_USE_VERSION 35
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string g_folder;
std::string g_control;
std::mutex g_openedMutex;
std::set<std::string> g_opened;  // guarded by g_openedMutex

std::string ControlWord() {
  std::ifstream in(g_control);
  std::string word;
  in >> word;
  return word;
}

// Waits as the control file says for an open of `path`, which `reopen` tells was opened before.
void WaitAsTold(bool reopen) {
  const std::string word = ControlWord();
  if (word == "hold" || (word == "hold-reopen" && reopen)) {
    while (ControlWord() == word) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } else if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(word)));
  }
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
  return ::lstat((g_folder + path).c_str(), st) == 0 ? 0 : -errno;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  DIR* dir = ::opendir((g_folder + path).c_str());
  if (!dir) return -errno;
  for (dirent* e; (e = ::readdir(dir)) != nullptr;) fill(buf, e->d_name, nullptr, 0, fuse_fill_dir_flags{});
  ::closedir(dir);
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  bool reopen = false;
  {
    std::lock_guard lock(g_openedMutex);
    reopen = !g_opened.insert(path).second;
  }
  WaitAsTold(reopen);
  const int fd = ::open((g_folder + path).c_str(), O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, offset);
  return n >= 0 ? static_cast<int>(n) : -errno;
}

int Release(const char*, fuse_file_info* fi) {
  ::close(static_cast<int>(fi->fh));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <folder> <mount point> <control file> [FUSE options...]\n", argv[0]);
    return 2;
  }
  g_folder = argv[1];
  g_control = argv[3];
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readdir = ReadDir;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  // In the foreground, so that whoever started it can end it by its id.
  std::vector<std::string> words{argv[0], argv[2], "-f", "-o", "ro"};
  for (int i = 4; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
