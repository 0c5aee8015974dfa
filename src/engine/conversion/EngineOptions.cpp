/*
 * Each reset assigns a fresh record, restoring every field's declared default.
 */
#include "engine/conversion/EngineOptions.h"

namespace engine {

void ResetInputOptions(TInputOptions& o) { o = TInputOptions{}; }
void ResetOutputOptions(TOutputOptions& o) { o = TOutputOptions{}; }

}  // namespace engine
