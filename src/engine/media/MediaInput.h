#pragma once
// Opens a media file for reading, safely: only the file itself is read, never another
// file or a network address that the file names (playlists, references, concat lists).
//
// The file is opened once, without waiting (a pipe or device put in its place never blocks the
// open), and checked to be a regular file that is not empty; FFmpeg then reads that very open
// file through the returned context, whatever the path names afterwards.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/common/AvHandles.h"

namespace engine {

struct OpenedInput {
  InputContextPtr context;
  std::string error;     // set when context is empty: the step, the file and the reason
  int64_t fileSize = 0;  // bytes of the opened file, when it could be opened
};

// `format` forces a demuxer when not empty. `interrupted`, when given, is polled by FFmpeg
// while it waits for data and breaks the wait off when it returns true. The function object
// must outlive the returned context. Reads stream information as well. Any thread; the
// returned context belongs to the calling thread.
OpenedInput OpenMediaInput(const std::string& path, const std::string& format,
                           const std::function<bool()>* interrupted);

// True for a stream the program can decode: a known decoder and sane parameters.
bool IsDecodableStream(const AVStream* stream);

// True for a video stream that carries a still picture (cover art).
bool IsAttachedPicture(const AVStream* stream);

}  // namespace engine
