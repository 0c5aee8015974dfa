#include "engine/TaskConversion.h"

namespace engine {

ConversionResult ConvertTask(const TInputOptions&, const TOutputOptions&, const ConversionControl&,
                             ConversionProgress&) {
  ConversionResult r;
  r.error = "not implemented yet";
  return r;
}

std::string ValidateOutput(const TInputOptions&, const TOutputOptions&) { return {}; }

}  // namespace engine
