/*
 * Fills one file's CurrentSettings from a preset entry: Reset clears all but the input path,
 * ApplyEntry copies the entry's fields over that, and ApplyPresetForAdd then adds a free output
 * path for that input.
 */
#include "presets/CurrentSettings.h"

namespace presets {

void CurrentSettings::Reset() {
  // Saved first, because assigning a fresh record wipes the input path along with everything else.
  const QString input = Video_AddFileName;
  *this = CurrentSettings{};
  Video_AddFileName = input;
}

void CurrentSettings::ApplyEntry(const OutputSettings& entry) {
  Reset();
  Video_FileExt = entry.fileExt;
  Video_VideoCodec = entry.video;
  Video_VideoTag = entry.tag;
  Video_FrameSize = entry.size;
  Video_FrameRate = entry.rate;
  Video_VideoBitrate = entry.vbit;
  Video_FrameAspectRatio = entry.aspect;
  Video_AudioCodec = entry.audio;
  Video_AudioChannels = entry.ch;
  Video_AudioSampleRate = entry.sr;
  Video_AudioBitrate = entry.abit;
  Video_AudioVolume = entry.vol;
  Video_DisableVideo = entry.noVideo;
  Video_TargetType = entry.target;
  Video_NormType = entry.norm;
}

void ApplyPresetForAdd(CurrentSettings& settings, const OutputSettings& entry, const QString& outputFolder,
                       const OutputNameRules& rules) {
  settings.ApplyEntry(entry);
  // The output name takes entry.ext, not fileExt, which may differ from it or be empty.
  settings.Video_OutPutFileName = FreeOutputPath(outputFolder, settings.Video_AddFileName, entry.ext, rules);
}

}  // namespace presets
