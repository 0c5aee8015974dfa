// Linked into every test program of a ThreadSanitizer build.
//
// FFmpeg and Qt are not built with ThreadSanitizer, so it cannot see the synchronisation inside
// them: buffers that a codec's own threads allocate or fill reach the converting thread through
// FFmpeg's atomics, and QtTest's watchdog thread ends through Qt's own wait condition. Only
// reports from those hand-overs are silenced, not every report that passes through libavcodec,
// so that two of the program's own threads calling one codec context are still reported:
// - the reference counting of frames and buffers, whichever thread drops the last reference;
// - a codec's slice workers clearing a buffer that the calling thread cleared before (their
//   hand-back is an atomic counter), and its frame workers' locks destroyed when it closes. The
//   packaged library has no symbols for its inner functions, and TSan cannot see the workers'
//   own frames, so these are named by the call at the top of the report: memset and
//   pthread_mutex_destroy, which the program's own code never calls on shared data (its
//   std::mutex never destroys its lock). Ignoring libavcodec's calls altogether
//   (called_from_lib) would hide its locks too and report its thread pool as deadlocking.
extern "C" const char* __tsan_default_suppressions() {
  return "race:av_buffer_unref\n"
         "race:av_buffer_make_writable\n"
         "race:av_frame_unref\n"
         "race:av_frame_new_side_data_from_buf\n"
         "race:av_malloc\n"
         "race_top:memset\n"
         "race_top:pthread_mutex_destroy\n"
         "race:QWaitCondition::~QWaitCondition\n"
         "race:libQt6Test.so\n";
}
