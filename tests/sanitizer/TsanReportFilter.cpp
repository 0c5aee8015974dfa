// Linked into every program of a ThreadSanitizer build, itself built without the sanitizer: it
// runs inside the runtime's report.
//
// FFmpeg and Qt are not built with ThreadSanitizer. TSan sees their memory only through the
// calls it intercepts (malloc, free, memcpy, memset, the pthread calls), and it cannot see the
// atomics and locks they synchronise with: a frame's reference count, a codec's frame threads
// handing a picture back, its slice workers' counters, Qt's event queue and thread pools.
// Each of those reads as a race between two intercepted calls made inside the library, e.g. the
// thread that drops a frame's last reference freeing the buffer a codec thread allocated.
//
// A suppression matches when any stack of a report matches, so naming a library function
// (race:av_buffer_unref) also hides every race in which one side is ours: one of our threads
// writing a frame's pixels while another drops the frame has exactly that call on the dropping
// side.
// Reports are therefore filtered here, where both sides can be looked at: a data race is passed
// over only when each of its two accesses was made by a library's own code (the first frame
// below the sanitizer's interceptor lies in FFmpeg, or in Qt or the GLib under its event loops).
// An access made by our code - an instrumented store or load, or an intercepted call made
// directly from our code (our memcpy from a frame) - always reports. Two of our threads calling
// one codec context is caught by the engine's owner checks (in the debug build the
// AddressSanitizer stage runs), not here: TSan cannot see inside the library either way.
// Nor is a hand-over of our own data through Qt passed over: a functor a worker queues to the UI
// thread is ours on both sides, and nothing in the report tells a write made before the post
// from one made after it. Our threads therefore hand data to the UI thread through a lock of
// ours (platform/UiThreadDispatcher.cpp), which TSan sees.
//
// The earlier access's stack is lost when its thread has made more accesses since than the
// runtime keeps (TSAN_OPTIONS history_size; the test script keeps the most). Who made it is then
// unknown, but not which thread: the runtime lists a thread only when the access falls within
// that thread's life. A thread FFmpeg started (a codec's frame or slice workers) runs FFmpeg's
// code, and of ours only the log callback, which reaches FFmpeg's memory through FFmpeg's own
// calls alone. So such a race is passed over when the other access is FFmpeg's own and the lost
// one was made on a thread FFmpeg started. Likewise a thread of Qt's global pool runs Qt's code
// only (its image conversions and scaling): our code queues no work on Qt's pools (a structure
// test holds it to that), so a lost access made on one, against an access Qt's code made, is
// passed over too. Such a thread is known by the name Qt gives it and by Qt's code having started
// it; the test programs keep it from expiring, so that it stays listed (KeepPoolThreads.cpp).
// Every other lost stack reports: our threads and the main thread may have run our code there.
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
int __tsan_get_report_thread(void* report, unsigned long idx, int* tid, std::uint64_t* os_id, int* running,
                             const char** name, int* parent_tid, void** trace, unsigned long trace_size);
}

namespace {

enum class Maker { Ours, Sanitizer, FFmpeg, Qt };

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
std::atomic<long> gPassedOverLost{0};  // of those, with the earlier stack lost

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

Maker MakerOfObject(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  if (StartsWith(name, "libtsan.")) return Maker::Sanitizer;
  static const char* const kFFmpeg[] = {"libavcodec.",  "libavformat.",   "libavfilter.", "libavutil.",
                                        "libavdevice.", "libswresample.", "libswscale.",  "libpostproc."};
  for (const char* library : kFFmpeg) {
    if (StartsWith(name, library)) return Maker::FFmpeg;
  }
  // Qt, and GLib, on which Qt's event loops stand; our code never calls GLib itself.
  if (StartsWith(name, "libQt6") || StartsWith(name, "libglib-2.0.")) return Maker::Qt;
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

constexpr int kDepth = 8;

// Who made the call or access at the top of a known stack: the first frame below the sanitizer.
Maker MakerOfTop(void* const* trace) {
  for (int i = 0; i < kDepth && trace[i]; ++i) {
    const Maker maker = MakerOf(trace[i]);
    if (maker != Maker::Sanitizer) return maker;
  }
  return Maker::Ours;
}

bool IsLibrary(Maker maker) { return maker == Maker::FFmpeg || maker == Maker::Qt; }

// Threads that run no code of ours, so that an access made on one was the library's own.
enum class LibraryThread { None, FFmpegWorker, QtPool };

// What thread `tid` is, when the report lists it.
LibraryThread KindOfThread(void* report, int threads, int tid) {
  for (int i = 0; i < threads; ++i) {
    void* creation[kDepth] = {};
    int id = -1, running = 0, parent = 0;
    std::uint64_t os_id = 0;
    const char* name = nullptr;
    if (!__tsan_get_report_thread(report, i, &id, &os_id, &running, &name, &parent, creation, kDepth)) {
      return LibraryThread::None;
    }
    if (id != tid) continue;
    const Maker creator = MakerOfTop(creation);
    if (creator == Maker::FFmpeg) return LibraryThread::FFmpegWorker;
    // The name of every thread of a QThreadPool, as the runtime keeps it (the kernel's 15 bytes).
    if (creator == Maker::Qt && name && std::strcmp(name, "Thread (pooled)") == 0) return LibraryThread::QtPool;
    return LibraryThread::None;
  }
  return LibraryThread::None;
}

bool InsideTheLibraries(void* report) {
  const char* description = nullptr;
  int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
  void* sleep[1] = {};
  if (!__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locs, &mutexes, &threads, &tids, sleep,
                              1)) {
    return false;
  }
  if (!description || std::strcmp(description, "data-race") != 0 || mops != 2) return false;
  Maker makers[2];
  bool lost[2];
  int tid[2];
  for (int i = 0; i < 2; ++i) {
    void* trace[kDepth] = {};
    int size = 0, write = 0, atomic = 0;
    void* addr = nullptr;
    if (!__tsan_get_report_mop(report, i, &tid[i], &addr, &size, &write, &atomic, trace, kDepth)) return false;
    lost[i] = trace[0] == nullptr;
    makers[i] = MakerOfTop(trace);
  }
  if (lost[0]) return false;  // the current access's stack is always known; only the earlier one can be lost
  if (!lost[1]) return IsLibrary(makers[0]) && IsLibrary(makers[1]);
  const LibraryThread lostOn = KindOfThread(report, threads, tid[1]);
  if ((makers[0] == Maker::FFmpeg && lostOn == LibraryThread::FFmpegWorker) ||
      (makers[0] == Maker::Qt && lostOn == LibraryThread::QtPool)) {
    gPassedOverLost.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  return false;
}

bool AskedToPrintSuppressions() {
  const char* options = std::getenv("TSAN_OPTIONS");
  return options && std::strstr(options, "print_suppressions=1");
}

struct Setup {
  Setup() { dl_iterate_phdr(NoteObject, nullptr); }
  ~Setup() {
    if (AskedToPrintSuppressions()) {
      std::fprintf(stderr,
                   "ThreadSanitizer: %ld races inside FFmpeg or Qt passed over, %ld of them with a lost stack\n",
                   gPassedOver.load(), gPassedOverLost.load());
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
