#pragma once
// The six parameter lists of the main window and the orders in which the program walks them.
#include <array>
#include <cstddef>

#include <QString>

namespace optionlists {

// One parameter list. The enumerators run in the order the lists are filled, which is also
// the column order of the option-list table; use it as an index into per-parameter arrays.
enum class OptionParameter {
  FrameSize,     // bsSkinComboBox1
  VideoBitrate,  // bsSkinComboBox2
  FrameRate,     // bsSkinComboBox9
  AudioBitrate,  // bsSkinComboBox3
  SampleRate,    // bsSkinComboBox10
  AspectMode,    // bsSkinComboBox4
};

inline constexpr std::size_t kParameterCount = 6;

constexpr std::size_t IndexOf(OptionParameter p) { return static_cast<std::size_t>(p); }

// Filling a preset's lists walks them in this order, so the frame-size list notifies first
// (while the other five are still empty) and the aspect list last.
inline constexpr std::array<OptionParameter, kParameterCount> kFillOrder = {
    OptionParameter::FrameSize,    OptionParameter::VideoBitrate, OptionParameter::FrameRate,
    OptionParameter::AudioBitrate, OptionParameter::SampleRate,   OptionParameter::AspectMode};

// The order of the six two-digit pairs of OptionIndexString. The lists are also emptied,
// enabled and restored from a row in this order.
inline constexpr std::array<OptionParameter, kParameterCount> kOptionIndexOrder = {
    OptionParameter::FrameSize,  OptionParameter::VideoBitrate, OptionParameter::AudioBitrate,
    OptionParameter::AspectMode, OptionParameter::FrameRate,    OptionParameter::SampleRate};

// The picture lists an audio-only preset disables, in the order they are disabled.
inline constexpr std::array<OptionParameter, 4> kAudioOnlyDisabledOrder = {
    OptionParameter::FrameSize, OptionParameter::VideoBitrate, OptionParameter::AspectMode, OptionParameter::FrameRate};

// The parameter's key in the option-list data file, such as "frameRate".
QString ParameterKey(OptionParameter p);
// The job-list column that the list's change handler writes (16 视频分辨率 ... 21 视频缩放).
int RowColumn(OptionParameter p);
// Position of the parameter's pair in OptionIndexString, 0 for characters 1-2 ... 5 for 11-12.
int PairIndex(OptionParameter p);

}  // namespace optionlists
