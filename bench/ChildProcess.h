#pragma once
// Running a command (the ffmpeg tool, this program again) as a child process of a benchmark.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs `argv` and waits for it; its exit status, -1 when it could not run or did not exit.
// `usage`, when given, receives what the child used (its peak resident size among it).
// `cpuSeconds` and `addressBytes`, when not 0, bound the child: a run that would go on without
// end, or take the machine's memory, is ended by the kernel. `errorFile`, when given, receives
// what the child writes to its standard error; what it prints is then dropped.
inline int Run(const std::vector<std::string>& argv, rusage* usage = nullptr, rlim_t cpuSeconds = 0,
               rlim_t addressBytes = 0, const char* errorFile = nullptr) {
  std::fflush(nullptr);  // or a child would print what this process has buffered
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const rlimit cpu{cpuSeconds, cpuSeconds}, address{addressBytes, addressBytes};
    if (cpuSeconds > 0) setrlimit(RLIMIT_CPU, &cpu);
    if (addressBytes > 0) setrlimit(RLIMIT_AS, &address);
    if (errorFile) {
      const int fd = open(errorFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (fd < 0 || null < 0 || dup2(fd, STDERR_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0) _exit(126);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage local{};
  if (wait4(pid, &status, 0, usage ? usage : &local) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
