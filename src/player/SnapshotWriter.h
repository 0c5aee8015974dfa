#pragma once
// Writes a preview picture as a BMP, JPEG, GIF or PNG file. Never replaces an existing file.
// Any thread; the frame is only read.
#include <string>

#include "engine/FrameRGB.h"

namespace player {

// `type` is "BMP", "JPG", "GIF" or "PNG"; `path` is encoded for the file system already.
// False with `error` saying which step failed. The file is created new with the user's umask;
// after a failed write the file this call created is removed, and nothing else ever is.
bool WriteSnapshot(const engine::TFrameRGB& frame, const std::string& type, const std::string& path,
                   std::string& error);

}  // namespace player
