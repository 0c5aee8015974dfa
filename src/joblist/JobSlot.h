#pragma once
// The engine records of one added file, kept beside its row. The main window holds one per row,
// in row order, and every handler that deletes or moves rows moves the records with them, so a
// row never meets another file's options. UI thread only.
#include "engine/conversion/EngineOptions.h"

namespace joblist {

struct JobSlot {
  engine::TInputOptions IO1;   // as the engine accepted the input; its Tag names the row's task
  engine::TOutputOptions OO1;  // as the engine accepted the output
};

}  // namespace joblist
