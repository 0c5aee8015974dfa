#pragma once
// Checks that the FFmpeg libraries in use are the ones the engine was compiled against.
#include <string>
#include <vector>

namespace engine {

struct LibraryVersion {
  std::string name;   // "libavcodec"
  unsigned compiled;  // AV_VERSION_INT of the headers
  unsigned linked;    // what the loaded library reports
};

// True when every library's major versions agree; otherwise false with `error` naming each
// library that differs and both its versions. Pure; any thread.
bool CompareLibraryVersions(const std::vector<LibraryVersion>& libraries, std::string& error);

// True when every linked FFmpeg library has the major version of its headers;
// otherwise false with `error` naming the library and both versions.
bool CheckAVLibraries(std::string& error);

}  // namespace engine
