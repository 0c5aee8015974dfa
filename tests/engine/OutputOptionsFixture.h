#pragma once
// The output options the engine's tests start from: the record's reset values, the sound's volume
// left as it is, written to `path`.
#include <QString>

#include "engine/conversion/EngineOptions.h"

inline engine::TOutputOptions Output(const QString& path) {
  engine::TOutputOptions o;
  engine::ResetOutputOptions(o);
  o.FileName = path.toStdString();
  o.AudioVolume = 256;
  return o;
}
