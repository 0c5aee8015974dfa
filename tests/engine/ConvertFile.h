#pragma once
// One conversion of a file through the engine's real path, on the calling thread.
#include <QString>

#include "engine/conversion/TaskConversion.h"

// `progress`, when given, receives the task's figures.
inline engine::ConversionResult ConvertFile(const QString& input, const engine::TOutputOptions& out,
                                            const engine::ConversionControl& control = {},
                                            engine::ConversionProgress* progress = nullptr) {
  engine::TInputOptions in;
  engine::ResetInputOptions(in);
  in.FileName = input.toStdString();
  engine::ConversionProgress local;
  return engine::ConvertTask(in, out, control, progress ? *progress : local);
}
