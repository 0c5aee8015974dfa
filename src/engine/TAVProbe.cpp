#include "engine/TAVProbe.h"

namespace engine {

bool TAVProbe::LoadFile(const std::string& path, const std::string&) {
  LastErrMsg = "not implemented yet: " + path;
  return false;
}

}  // namespace engine
