// Linked into every test program of a ThreadSanitizer build.
//
// FFmpeg and Qt are not built with ThreadSanitizer, so it cannot see the synchronisation inside
// them: buffers that a codec's own threads allocate or fill reach the converting thread through
// FFmpeg's atomics, and QtTest's watchdog thread ends through Qt's own wait condition. Reports
// from those hand-overs concern the libraries' inside only; the program's own threads stay checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:av_buffer_unref\n"
         "race:av_buffer_make_writable\n"
         "race:av_frame_unref\n"
         "race:av_frame_new_side_data_from_buf\n"
         "race:av_malloc\n"
         "race:libavcodec.so\n"
         "race:QWaitCondition::~QWaitCondition\n"
         "race:libQt6Test.so\n";
}
