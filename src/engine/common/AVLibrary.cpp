/*
 * Checks, for each FFmpeg library, that the version its headers were compiled with and the version
 * the loaded library reports share a major number. CheckAVLibraries gathers the six pairs and
 * hands them to CompareLibraryVersions, which only compares them and writes one text naming every
 * library that differs.
 */
#include "engine/common/AVLibrary.h"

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
// Writes a packed version as major.minor.micro; major 60, minor 3, micro 100 gives "60.3.100".
std::string VersionText(unsigned v) {
  return std::to_string(AV_VERSION_MAJOR(v)) + "." + std::to_string(AV_VERSION_MINOR(v)) + "." +
         std::to_string(AV_VERSION_MICRO(v));
}
}  // namespace

bool CompareLibraryVersions(const std::vector<LibraryVersion>& libraries, std::string& error) {
  error.clear();
  for (const auto& lib : libraries) {
    // Only the major numbers are compared, so minor or micro differences pass.
    if (AV_VERSION_MAJOR(lib.compiled) != AV_VERSION_MAJOR(lib.linked)) {
      // Each further mismatch is joined with "; ", so one message names them all.
      if (!error.empty()) error += "; ";
      error += lib.name + " " + VersionText(lib.linked) + " is loaded, but the program was built for " +
               VersionText(lib.compiled);
    }
  }
  // An empty list yields true with an empty error.
  return error.empty();
}

bool CheckAVLibraries(std::string& error) {
  return CompareLibraryVersions({{"libavutil", LIBAVUTIL_VERSION_INT, avutil_version()},
                                 {"libavcodec", LIBAVCODEC_VERSION_INT, avcodec_version()},
                                 {"libavformat", LIBAVFORMAT_VERSION_INT, avformat_version()},
                                 {"libavfilter", LIBAVFILTER_VERSION_INT, avfilter_version()},
                                 {"libswscale", LIBSWSCALE_VERSION_INT, swscale_version()},
                                 {"libswresample", LIBSWRESAMPLE_VERSION_INT, swresample_version()}},
                                error);
}

}  // namespace engine
