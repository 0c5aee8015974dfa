// Linked into every test program and benchmark of a ThreadSanitizer build, itself built without
// the sanitizer: it runs inside the runtime's report.
//
// FFmpeg and Qt are not built with ThreadSanitizer. TSan sees their memory only through the
// calls it intercepts (malloc, free, memcpy, memset, the pthread calls), and it cannot see the
// atomics they synchronise with: a frame's reference count, a codec's frame threads handing a
// picture back, its slice workers' counters.
// Each of those reads as a race between two intercepted calls made inside the library, e.g. the
// thread that drops a frame's last reference freeing the buffer a codec thread allocated.
//
// A suppression matches when any stack of a report matches, so naming a library function
// (race:av_buffer_unref) also hides every race in which one side is ours: one of our threads
// writing a frame's pixels while another drops the frame has exactly that call on the dropping
// side.
// Reports are therefore filtered here, where both sides can be looked at: a data race is passed
// over only when each of its two accesses was made by a library's own code (the first frame
// below the sanitizer's interceptor lies in FFmpeg or Qt). An access made by our code - an
// instrumented store or load, or an intercepted call made directly from our code (our memcpy
// from a frame) - always reports. Two of our threads calling one codec context is caught by the
// engine's owner checks (in the debug build the AddressSanitizer stage runs), not here: TSan
// cannot see inside the library either way.
#include <link.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
// The report inspection interface of the TSan runtime (declared in its own tsan_interface.h,
// which the compiler does not install).
int __tsan_get_report_data(void* report, const char** description, int* count, int* stack_count, int* mop_count,
                           int* loc_count, int* mutex_count, int* thread_count, int* unique_tid_count,
                           void** sleep_trace, unsigned long trace_size);
int __tsan_get_report_mop(void* report, unsigned long idx, int* tid, void** addr, int* size, int* write, int* atomic,
                          void** trace, unsigned long trace_size);
}

namespace {

enum class Maker { Ours, Sanitizer, Library };

struct CodeRange {
  std::uintptr_t begin;
  std::uintptr_t end;
  Maker maker;
};

// Filled once before main, read by whichever thread reports; the libraries are all linked at
// build time, so nothing that can race is loaded later.
constexpr int kMaxRanges = 128;
CodeRange gRanges[kMaxRanges];
int gRangeCount = 0;
std::atomic<long> gPassedOver{0};

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

Maker MakerOfObject(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  if (StartsWith(name, "libtsan.")) return Maker::Sanitizer;
  static const char* const kLibraries[] = {"libavcodec.",    "libavformat.", "libavfilter.",
                                           "libavutil.",     "libavdevice.", "libswscale.",
                                           "libswresample.", "libpostproc.", "libQt6"};
  for (const char* library : kLibraries) {
    if (StartsWith(name, library)) return Maker::Library;
  }
  return Maker::Ours;  // the program itself, and the C and C++ runtimes our code calls on its own data
}

int NoteObject(dl_phdr_info* info, size_t, void*) {
  const Maker maker = MakerOfObject(info->dlpi_name ? info->dlpi_name : "");
  if (maker == Maker::Ours) return 0;
  for (int i = 0; i < info->dlpi_phnum && gRangeCount < kMaxRanges; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
    const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
    gRanges[gRangeCount++] = {begin, begin + segment.p_memsz, maker};
  }
  return 0;
}

Maker MakerOf(const void* pc) {
  const auto at = reinterpret_cast<std::uintptr_t>(pc);
  for (int i = 0; i < gRangeCount; ++i) {
    if (at >= gRanges[i].begin && at < gRanges[i].end) return gRanges[i].maker;
  }
  return Maker::Ours;
}

// Whether the access at the top of this stack was made by a library's own code.
bool MadeByLibrary(void* const* trace, int depth) {
  for (int i = 0; i < depth && trace[i]; ++i) {
    const Maker maker = MakerOf(trace[i]);
    if (maker != Maker::Sanitizer) return maker == Maker::Library;
  }
  return false;
}

bool InsideTheLibraries(void* report) {
  const char* description = nullptr;
  int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
  void* sleep[1] = {};
  if (!__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locs, &mutexes, &threads, &tids, sleep,
                              1)) {
    return false;
  }
  if (!description || std::strcmp(description, "data-race") != 0 || mops < 2) return false;
  for (int i = 0; i < mops; ++i) {
    constexpr int kDepth = 8;
    void* trace[kDepth] = {};
    int tid = 0, size = 0, write = 0, atomic = 0;
    void* addr = nullptr;
    if (!__tsan_get_report_mop(report, i, &tid, &addr, &size, &write, &atomic, trace, kDepth)) return false;
    if (!MadeByLibrary(trace, kDepth)) return false;
  }
  return true;
}

bool AskedToPrintSuppressions() {
  const char* options = std::getenv("TSAN_OPTIONS");
  return options && std::strstr(options, "print_suppressions=1");
}

struct Setup {
  Setup() { dl_iterate_phdr(NoteObject, nullptr); }
  ~Setup() {
    if (AskedToPrintSuppressions()) {
      std::fprintf(stderr, "ThreadSanitizer: %ld races inside FFmpeg or Qt passed over\n", gPassedOver.load());
    }
  }
};
Setup gSetup;

}  // namespace

// The runtime's hook for every report, after its suppressions were matched; true drops it.
namespace __tsan {
struct ReportDesc;
bool OnReport(const ReportDesc* report, bool suppressed);
bool OnReport(const ReportDesc* report, bool suppressed) {
  if (suppressed) return true;
  if (!InsideTheLibraries(const_cast<ReportDesc*>(report))) return false;
  gPassedOver.fetch_add(1, std::memory_order_relaxed);
  return true;
}
}  // namespace __tsan
