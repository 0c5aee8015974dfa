#pragma once
// Include in exactly one file of a test program that converts with FFmpeg.
//
// FFmpeg's libraries are not built with ThreadSanitizer. Buffers that a codec's own threads
// allocate or fill are handed to the converting thread through FFmpeg's atomics, which
// ThreadSanitizer cannot see, so it reports their release or copy as a race. These reports
// concern FFmpeg's inside only; the engine's own threads stay fully checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:av_buffer_unref\n"
         "race:av_buffer_make_writable\n"
         "race:av_frame_unref\n"
         "race:av_frame_new_side_data_from_buf\n"
         "race:av_malloc\n"
         "race:libavcodec.so\n";
}
