/*
 * Maps each of the six parameters to its key in the data file, its job-list column and its slot in
 * the option index string. Each switch covers every enumerator, so the trailing returns are
 * reached only for a value outside the enumeration.
 */
#include "optionlists/OptionParameter.h"

namespace optionlists {

QString ParameterKey(OptionParameter p) {
  switch (p) {
    case OptionParameter::FrameSize:
      return QStringLiteral("frameSize");
    case OptionParameter::VideoBitrate:
      return QStringLiteral("videoBitrate");
    case OptionParameter::FrameRate:
      return QStringLiteral("frameRate");
    case OptionParameter::AudioBitrate:
      return QStringLiteral("audioBitrate");
    case OptionParameter::SampleRate:
      return QStringLiteral("sampleRate");
    case OptionParameter::AspectMode:
      return QStringLiteral("aspectMode");
  }
  return {};
}

// The columns rise with the enumerator order, from 16 for FrameSize to 21 for AspectMode.
int RowColumn(OptionParameter p) {
  switch (p) {
    case OptionParameter::FrameSize:
      return 16;
    case OptionParameter::VideoBitrate:
      return 17;
    case OptionParameter::FrameRate:
      return 18;
    case OptionParameter::AudioBitrate:
      return 19;
    case OptionParameter::SampleRate:
      return 20;
    case OptionParameter::AspectMode:
      return 21;
  }
  return -1;
}

// The slot comes from kOptionIndexOrder, not from the enumerator order. FrameRate is enumerator 2
// but gets slot 4, the pair at characters 9-10.
int PairIndex(OptionParameter p) {
  for (std::size_t i = 0; i < kOptionIndexOrder.size(); ++i)
    if (kOptionIndexOrder[i] == p) return static_cast<int>(i);
  return -1;
}

}  // namespace optionlists
