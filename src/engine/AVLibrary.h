#pragma once
// Checks that the FFmpeg libraries in use are the ones the engine was compiled against.
#include <string>

namespace engine {

// True when every linked FFmpeg library has the major version of its headers;
// otherwise false with `error` naming the library and both versions.
bool CheckAVLibraries(std::string& error);

}  // namespace engine
