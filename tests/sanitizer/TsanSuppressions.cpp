// Linked into every test program of a ThreadSanitizer build.
//
// FFmpeg and Qt are not built with ThreadSanitizer, so it cannot see the synchronisation inside
// them: buffers that a codec's own threads allocate or fill reach the converting thread through
// FFmpeg's atomics, and QtTest's watchdog thread ends through Qt's own wait condition. Only
// reports from those hand-overs are silenced:
// - the reference counting of frames and buffers, whichever thread drops the last reference;
// - what libavcodec's own code does through the C library (clearing and copying its buffers,
//   its threads' locks): the packaged library has no symbols for its inner functions, so it is
//   named as the caller of those calls. Unlike a suppression by the library's name, this leaves
//   reports checked that merely pass through libavcodec, such as the program's callbacks
//   (logging) run on a codec's threads.
extern "C" const char* __tsan_default_suppressions() {
  return "race:av_buffer_unref\n"
         "race:av_buffer_make_writable\n"
         "race:av_frame_unref\n"
         "race:av_frame_new_side_data_from_buf\n"
         "race:av_malloc\n"
         "called_from_lib:libavcodec.so\n"
         "race:QWaitCondition::~QWaitCondition\n"
         "race:libQt6Test.so\n";
}
