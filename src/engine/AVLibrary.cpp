/*
 * Compares, for each of six FFmpeg libraries, the version its headers had at build time with the
 * version the loaded library reports, and gathers one message for each library whose major version
 * differs.
 */
#include "engine/AVLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine {

namespace {
struct LibraryVersion {
  const char* name;
  unsigned compiled;  // AV_VERSION_INT of the headers
  unsigned linked;    // what the loaded library reports
};

std::string VersionText(unsigned v) {
  return std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v)) + "." +
         std::to_string(AV_VERSION_MICRO(v));
}
}  // namespace

bool CheckAVLibraries(std::string& error) {
  const LibraryVersion libs[] = {
      {"libavutil", LIBAVUTIL_VERSION_INT, avutil_version()},
      {"libavcodec", LIBAVCODEC_VERSION_INT, avcodec_version()},
      {"libavformat", LIBAVFORMAT_VERSION_INT, avformat_version()},
      {"libavfilter", LIBAVFILTER_VERSION_INT, avfilter_version()},
      {"libswscale", LIBSWSCALE_VERSION_INT, swscale_version()},
      {"libswresample", LIBSWRESAMPLE_VERSION_INT, swresample_version()},
  };
  error.clear();
  for (const auto& lib : libs) {
    // Only major versions are compared, so a loaded library whose minor or micro numbers differ
    // still passes.
    if (AV_VERSION_MAJOR(lib.compiled) != AV_VERSION_MAJOR(lib.linked)) {
      // Messages are joined with "; ", one for each mismatched library, so every mismatch shows in
      // one string.
      if (!error.empty()) error += "; ";
      error += std::string(lib.name) + " " + VersionText(lib.linked) + " is loaded, but the program was built for " +
               VersionText(lib.compiled);
    }
  }
  return error.empty();
}

}  // namespace engine
