// Setting up a task: opening its input and output, choosing the streams, their decoders,
// filters and encoders. Converting thread.
#include <cstring>

#include "engine/conversion/TaskConverter.h"

namespace engine::task_conversion {

// Opens the task's input. A failed open is treated as a stop rather than an error when the caller
// has asked for one: stopped_ is set and false is returned without calling Fail.
bool TaskConverter::OpenInput() {
  // stopFn_ is handed to the open so that a stop request can cut it short; a missing context is
  // then sorted out by the check below.
  OpenedInput opened = OpenMediaInput(in_.FileName, in_.FileFormat, &stopFn_);
  if (!opened.context) {
    if (CallerAsksStop()) {
      stopped_ = true;
      return false;
    }
    return Fail(opened.error);
  }
  input_ = std::move(opened.context);
  // readEnds_ gets one zero for each input stream, so later lookups by stream index stay in range.
  readEnds_.assign(input_->nb_streams, 0);
  return true;
}

// Picks the muxer and allocates the output context for it. When a disc target is set, the target
// is derived from the norm type and the frame rate of the first real video stream.
bool TaskConverter::OpenOutputContext() {
  std::string error;
  muxer_ = ChooseMuxer(out_, error);
  if (!muxer_) return Fail(error);
  AVFormatContext* raw = nullptr;
  // muxer_ is passed explicitly, so the file name is stored as the context's url rather than used
  // to guess the format.
  int err = avformat_alloc_output_context2(&raw, muxer_, nullptr, out_.FileName.c_str());
  if (err < 0) return FailAv("Preparing the output", out_.FileName, err);
  // output_ takes ownership only after the allocation succeeded.
  output_.reset(raw);

  if (out_.TargetType != ttIgnore) {
    // The rate stays 0/1 when the input has no video stream, for example a sound-only file, and
    // DecideNorm is then given that zero rate.
    AVRational sourceRate{0, 1};
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
      const AVStream* st = input_->streams[i];
      // Cover art is skipped, and the first other video stream sets the rate, even where
      // SelectStreams later picks a larger picture at a higher index.
      if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(st)) {
        sourceRate = st->r_frame_rate;
        break;
      }
    }
    target_ = DiscTarget(out_.TargetType, DecideNorm(out_.NormType, sourceRate, out_.NormDefault));
  }
  return true;
}

bool TaskConverter::SelectStreams() {
  // byInputIndex_ stays null for every stream that is not converted, so the read loop can skip
  // their packets.
  byInputIndex_.assign(input_->nb_streams, nullptr);
  // A muxer whose default video codec is PNG or MJPEG counts as taking video only when the output
  // names a video codec.
  const bool muxerTakesVideo = muxer_->video_codec != AV_CODEC_ID_NONE &&
                               // Audio containers name a picture codec for cover art; that is no video to convert.
                               ((muxer_->video_codec != AV_CODEC_ID_PNG && muxer_->video_codec != AV_CODEC_ID_MJPEG) ||
                                !out_.VideoCodec.empty());
  // Naming a codec turns video on even for a muxer with no default video codec.
  const bool wantVideo = !out_.DisableVideo && (muxerTakesVideo || !out_.VideoCodec.empty());
  const bool wantAudio = !out_.DisableAudio && (muxer_->audio_codec != AV_CODEC_ID_NONE || !out_.AudioCodec.empty());

  // As the command-line tool picks: the largest picture, the most channels.
  int bestVideo = -1, bestAudio = -1;
  // Starting at zero means a picture of zero area, or sound with zero channels, is never picked.
  // The strict comparisons keep the lowest index among ties: two 1920x1080 streams at indexes 0
  // and 2 give index 0.
  int64_t bestArea = 0;
  int bestChannels = 0;
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    const AVStream* st = input_->streams[i];
    if (!IsDecodableStream(st)) continue;
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(st)) {
      const int64_t area = static_cast<int64_t>(par->width) * par->height;
      if (area > bestArea) {
        bestArea = area;
        bestVideo = static_cast<int>(i);
      }
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->ch_layout.nb_channels > bestChannels) {
      bestChannels = par->ch_layout.nb_channels;
      bestAudio = static_cast<int>(i);
    }
  }

  // Unwanted kinds are dropped only after the scan, so the message below names what was wanted.
  if (!wantVideo) bestVideo = -1;
  if (!wantAudio) bestAudio = -1;
  // The message says "audio or video" when both are wanted, "audio" when only sound is, and
  // "video" otherwise, including when neither is wanted.
  if (bestVideo < 0 && bestAudio < 0) {
    return Fail(in_.FileName + " holds no " +
                (wantVideo && wantAudio ? "audio or video"
                 : wantAudio            ? "audio"
                                        : "video") +
                " stream to convert into " + out_.FileName);
  }
  // Only the two picked streams are marked for JudgeInputStart.
  std::vector<bool> converted(input_->nb_streams, false);
  for (const int index : {bestVideo, bestAudio}) {
    if (index >= 0) converted[static_cast<std::size_t>(index)] = true;
  }
  JudgeInputStart(converted);
  progress_.TotalDuration.store(contentLength_);

  // The raw pointer goes into byInputIndex_, while video_ or audio_ own the object. A subject
  // reads like "in.mkv, stream #2 (audio)".
  auto make = [this](int index, AVMediaType type) {
    auto s = std::make_unique<StreamPath>();
    s->type = type;
    s->input = input_->streams[index];
    s->subject =
        in_.FileName + ", stream #" + std::to_string(index) + (type == AVMEDIA_TYPE_VIDEO ? " (video)" : " (audio)");
    byInputIndex_[index] = s.get();
    return s;
  };
  // Video is set up before audio because SetUpAudio checks video_ when it decides on sound gaps.
  if (bestVideo >= 0) {
    video_ = make(bestVideo, AVMEDIA_TYPE_VIDEO);
    // A failure here returns at once, so the sound stream is then never opened.
    if (!OpenDecoder(*video_) || !SetUpVideo(*video_)) return false;
  }
  if (bestAudio >= 0) {
    audio_ = make(bestAudio, AVMEDIA_TYPE_AUDIO);
    if (!OpenDecoder(*audio_) || !SetUpAudio(*audio_)) return false;
  }
  return true;
}

bool TaskConverter::OpenDecoder(StreamPath& s) {
  const AVCodec* codec = avcodec_find_decoder(s.input->codecpar->codec_id);
  if (!codec) return Fail("No decoder for " + s.subject);
  s.decoder.reset(avcodec_alloc_context3(codec));
  if (!s.decoder) return FailAv("Preparing the decoder", s.subject, AVERROR(ENOMEM));
  int err = avcodec_parameters_to_context(s.decoder.get(), s.input->codecpar);
  if (err < 0) return FailAv("Preparing the decoder", s.subject, err);
  // Giving the decoder the stream's time base keeps decoded timestamps in stream units.
  s.decoder->pkt_timebase = s.input->time_base;
  if (s.type == AVMEDIA_TYPE_VIDEO) s.decoder->framerate = av_guess_frame_rate(input_.get(), s.input, nullptr);
  Dictionary options;
  // The options dictionary carries the thread count into avcodec_open2.
  err = options.set("threads", ThreadsOption(control_.maxCodecThreads).c_str());
  if (err < 0) return FailAv("Preparing the decoder", s.subject, err);
  err = avcodec_open2(s.decoder.get(), codec, options.get());
  if (err < 0) return FailCodec(std::string("Opening the decoder ") + codec->name, s, s.decoder.get(), err);
  return true;
}

bool TaskConverter::BuildVideoFilters(StreamPath& s, int width, int height, int format, AVRational sar) {
  char args[512];
  const AVRational tb = s.input->time_base;
  const AVRational fr = av_guess_frame_rate(input_.get(), s.input, nullptr);
  // This yields, for example, "video_size=1920x1080:pix_fmt=0:time_base=1/1000:pixel_aspect=1/1",
  // with the pixel format given as its number.
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", width, height,
                format, tb.num, tb.den, sar.num, sar.den);
  std::string source = args;
  // The frame rate is added only when the guess is valid, so a 0/0 guess leaves it out.
  if (fr.num > 0 && fr.den > 0) source += ":frame_rate=" + std::to_string(fr.num) + "/" + std::to_string(fr.den);

  // As the ffmpeg tool does: turned upright first, so that the output's size applies to the
  // upright picture and the output needs no display matrix.
  std::string chain = s.upright.filters;
  // A quarter turn swaps the sides and inverts the pixel shape: 1920x1080 with SAR 4/3 becomes
  // 1080x1920 with SAR 3/4.
  const int uprightWidth = s.upright.swapsSides ? height : width;
  const int uprightHeight = s.upright.swapsSides ? width : height;
  AVRational uprightSar = s.upright.swapsSides ? AVRational{sar.den, sar.num} : sar;
  // A display shape set for the output is the picture's own, whatever frame it is fitted into.
  if (s.askedShape > 0) uprightSar = av_d2q(s.askedShape * uprightHeight / uprightWidth, 1 << 16);
  for (const std::string& part :
       {FitIntoFrame(uprightWidth, uprightHeight, uprightSar, s.outWidth, s.outHeight, s.framePixel, s.sizeStep),
        s.filterTail}) {
    // Empty parts are skipped, so commas appear only between filters that are present.
    if (!part.empty()) chain += (chain.empty() ? "" : ",") + part;
  }
  // true builds a video chain; BuildAudioFilters passes false.
  int err = BuildFilterChain(s.filters, true, source, chain, ThreadBound());
  if (err < 0) return FailAv("Setting up the video filters", s.subject, err);
  // These record the shape the chain was built for. FilterFrame compares each decoded picture with
  // them and rebuilds on any difference.
  s.inWidth = width;
  s.inHeight = height;
  s.inFormat = format;
  return true;
}

// The stream's encoder as the output asks for it, and whether the disc standard (if any) can
// take the values the output sets for it.
bool TaskConverter::ChooseEncoder(StreamPath& s, AVMediaType type) {
  const bool video = type == AVMEDIA_TYPE_VIDEO;
  const char* kind = video ? "video" : "audio";
  std::string name;
  // FindEncoder gets both the output's codec name and the disc target's encoder; name is what the
  // message below reports as missing.
  const AVCodec* codec =
      FindEncoder(video ? out_.VideoCodec : out_.AudioCodec, video ? target_.videoEncoder : target_.audioEncoder,
                  muxer_, out_.FileName, type, name);
  if (!codec) {
    return Fail(std::string("Opening the ") + kind + " encoder failed for " + s.subject + ": this FFmpeg has no " +
                kind + " encoder \"" + name + "\" (needed for " + out_.FileName + ")");
  }
  // The codec is stored before the disc check, so it is set even when the check fails.
  s.encoderCodec = codec;
  // An empty string means the disc standard takes the output's values.
  const std::string conflict = video ? DiscVideoConflict(out_, target_) : DiscAudioConflict(out_, target_);
  if (!conflict.empty()) return Fail("Converting failed for " + s.subject + ": " + conflict);
  return true;
}

bool TaskConverter::SetUpVideo(StreamPath& s) {
  const AVCodecContext* dec = s.decoder.get();
  if (!ChooseEncoder(s, AVMEDIA_TYPE_VIDEO)) return false;
  const AVCodec* codec = s.encoderCodec;

  // The decoder's pixel format is preferred over the one in the stream's parameters.
  AVPixelFormat source =
      dec->pix_fmt != AV_PIX_FMT_NONE ? dec->pix_fmt : static_cast<AVPixelFormat>(s.input->codecpar->format);
  // A stream that holds no picture, or none early enough to be probed, states no format: the
  // chain is built for the usual one, and rebuilt for the first picture that differs.
  if (source == AV_PIX_FMT_NONE) source = AV_PIX_FMT_YUV420P;
  const AVPixelFormat chosen = ChoosePixelFormat(codec, source);
  s.outFormat = chosen;

  s.upright = UprightFilters(StreamDisplayMatrix(s.input));
  const AVRational sar = StreamSampleAspect(input_.get(), s.input, nullptr);
  // The size is taken upright: a 1920x1080 stream turned a quarter becomes 1080x1920.
  int width = s.upright.swapsSides ? dec->height : dec->width;
  int height = s.upright.swapsSides ? dec->width : dec->height;
  const double shown = DisplayShape(width, height, s.upright.swapsSides ? AVRational{sar.den, sar.num} : sar);
  AVRational asked{0, 1};
  // With no aspect asked for, asked stays 0/1 and wanted falls back to the source's display shape.
  if (!out_.FrameAspectRatio.empty() && !ParseAspect(out_.FrameAspectRatio, asked))
    return Fail("Invalid aspect ratio \"" + out_.FrameAspectRatio + "\"");
  const double wanted = asked.num > 0 ? av_q2d(asked) : shown;
  const ShapeRoom room = ShapeRoomOf(muxer_, codec->id, out_.TargetType != ttIgnore);
  // Encoders such as x264 refuse 4:2:0 pictures of odd sizes; others take any size.
  s.sizeStep = EncoderSizeStep(codec, chosen);
  // When either the disc target or FrameSize sets the size, the square-pixel widening below is
  // skipped. FrameSize is parsed after the target's size, so it overrides it.
  const bool sizeSet = target_.width > 0 || !out_.FrameSize.empty();
  if (target_.width > 0) {
    width = target_.width;
    height = target_.height;
  }
  if (!out_.FrameSize.empty() && !ParseFrameSize(out_.FrameSize, width, height)) {
    return Fail("Invalid frame size \"" + out_.FrameSize + "\" for " + out_.FileName);
  }
  // At its own size, a picture that must have square pixels keeps its lines and takes the
  // width of its display shape.
  if (!sizeSet && room.squarePixelsOnly && std::fabs(wanted * height / width - 1) > 1e-3)
    width = SquarePixelWidth(height, wanted, s.sizeStep);
  // Rounding down to sizeStep comes after every size choice, so an explicit FrameSize is rounded
  // too.
  RoundDownToStep(s.sizeStep, width, height);
  s.outWidth = width;
  s.outHeight = height;
  s.framePixel = FramePixelShape(width, height, wanted, room);
  // askedShape is set only when FramePixelShape chose a pixel shape and an aspect was asked for;
  // BuildVideoFilters then fits that shape.
  if (s.framePixel.num > 0 && asked.num > 0) s.askedShape = av_q2d(asked);
  s.filterTail = std::string("format=pix_fmts=") + av_get_pix_fmt_name(chosen);
  // The chain is built from the decoder's unturned size because the upright filters come first in
  // it.
  if (!BuildVideoFilters(s, dec->width, dec->height, source, sar)) return false;

  AVRational rate{0, 1};
  // The rate comes from the output's FrameRate, else the disc target's, else the filter sink's,
  // and 25/1 when none of these is valid.
  if (!out_.FrameRate.empty()) {
    if (!ParseFrameRate(out_.FrameRate, rate)) return Fail("Invalid frame rate \"" + out_.FrameRate + "\"");
  } else if (target_.frameRate.num > 0) {
    rate = target_.frameRate;
  } else {
    rate = av_buffersink_get_frame_rate(s.filters.sink);
  }
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
  rate = FitFrameRate(codec, rate);
  s.frameRate = rate;

  s.encoder.reset(avcodec_alloc_context3(codec));
  if (!s.encoder) return FailAv("Preparing the video encoder", s.subject, AVERROR(ENOMEM));
  AVCodecContext* enc = s.encoder.get();
  AVFilterContext* sink = s.filters.sink;
  // The encoder takes its size, format and pixel shape from the built sink, so it matches what the
  // chain delivers.
  enc->width = av_buffersink_get_w(sink);
  enc->height = av_buffersink_get_h(sink);
  enc->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink));
  enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(sink);
  // Reducing to terms of at most 255 gives, for 16/9 at 720x576, 16*576/(9*720) = 64/45.
  if (asked.num > 0 && s.framePixel.num == 0) {
    // Where the output states any pixel shape, the display shape is reached through it; no
    // bars are added.
    enc->sample_aspect_ratio = av_mul_q(asked, AVRational{enc->height, enc->width});
    av_reduce(&enc->sample_aspect_ratio.num, &enc->sample_aspect_ratio.den, enc->sample_aspect_ratio.num,
              enc->sample_aspect_ratio.den, 255);
  }
  // The time base is one tick per frame: 25/1 gives 1/25, and 30000/1001 gives 1001/30000.
  enc->time_base = av_inv_q(rate);
  enc->framerate = rate;
  SetRateHeaderAndTag(enc, out_.VideoBitrate, target_.videoBitrate, out_.VideoTag);

  Dictionary options;
  int err = options.set("threads", ThreadsOption(EncoderThreads(codec, control_.maxCodecThreads)).c_str());
  const char* x264Params = X264ParamsForShare(ThreadBound());
  // x264-params is set only for libx264 and only when the string is not empty.
  if (err >= 0 && std::strcmp(codec->name, "libx264") == 0 && *x264Params) err = options.set("x264-params", x264Params);
  if (out_.TargetType != ttIgnore) {
    // Each option is set only if the previous one succeeded, so one check at the end covers them
    // all.
    if (err >= 0) err = options.set("g", target_.gopSize);
    if (err >= 0) err = options.set("maxrate", target_.maxRate);
    if (err >= 0) err = options.set("minrate", target_.minRate);
    if (err >= 0) err = options.set("bufsize", target_.bufferSize);
    if (err >= 0 && target_.scanOffset) err = options.set("scan_offset", 1);
  }
  if (err < 0) return FailAv("Preparing the video encoder", s.subject, err);
  err = avcodec_open2(enc, codec, options.get());
  if (err < 0) return FailCodec(std::string("Opening the video encoder ") + codec->name, s, enc, err);
  // VideoSync is created only after the encoder has opened, and the output stream is added last
  // from the opened encoder.
  s.sync = std::make_unique<VideoSync>(SyncModeFor(muxer_, input_.get()));
  return AddOutputStream(s);
}

// Alike for the picture's and the sound's encoder: the bit rate asked for, else the disc target's;
// the codec's header in the container's where the container keeps it there; the tag asked for,
// left out rather than refused where the container does not file it under this codec.
void TaskConverter::SetRateHeaderAndTag(AVCodecContext* enc, int askedRate, int64_t targetRate,
                                        const std::string& tag) const {
  // The asked rate wins; when both rates are zero or below, bit_rate is left as the context had
  // it.
  if (askedRate > 0) {
    enc->bit_rate = askedRate;
  } else if (targetRate > 0) {
    enc->bit_rate = targetRate;
  }
  if (muxer_->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A tag is applied only when AcceptedCodecTag returns nonzero; otherwise codec_tag stays as it
  // was.
  if (const unsigned accepted = AcceptedCodecTag(tag, muxer_, enc->codec_id)) enc->codec_tag = accepted;
}

namespace {

// Encoders of fixed-size frames (AAC, MP2, AC-3, AMR, ...) get exactly that many samples, also
// from a chain rebuilt after the encoder opened.
void FitSinkToEncoder(const StreamPath& s) {
  // frame_size is known only once the encoder is open, which is why SetUpAudio calls this after
  // avcodec_open2, and BuildAudioFilters calls it only when an encoder exists.
  if (!(s.encoderCodec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) && s.encoder->frame_size > 0)
    av_buffersink_set_frame_size(s.filters.sink, static_cast<unsigned>(s.encoder->frame_size));
}

}  // namespace

bool TaskConverter::BuildAudioFilters(StreamPath& s, int sampleRate, int format, const AVChannelLayout& layout) {
  AVChannelLayout known{};
  // An unspecified order or a channel count of zero gets the default layout for that many
  // channels, at least one.
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0) {
    av_channel_layout_default(&known, std::max(1, layout.nb_channels));
  } else if (av_channel_layout_copy(&known, &layout) < 0) {
    return FailAv("Setting up the audio filters", s.subject, AVERROR(ENOMEM));
  }
  const char* formatName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
  if (!formatName) {
    // known is released on each path out after it was filled, since the copy may have allocated.
    av_channel_layout_uninit(&known);
    return Fail("Unknown sample format in " + s.subject);
  }
  // At 48000 Hz this gives "time_base=1/48000:sample_rate=48000:sample_fmt=…:channel_layout=…".
  const std::string source = "time_base=1/" + std::to_string(sampleRate) +
                             ":sample_rate=" + std::to_string(sampleRate) + ":sample_fmt=" + formatName +
                             ":channel_layout=" + ChannelLayoutText(known);
  av_channel_layout_uninit(&known);
  int err = BuildFilterChain(s.filters, false, source, s.filterTail, ThreadBound());
  if (err < 0) return FailAv("Setting up the audio filters", s.subject, err);
  // inSound keeps the caller's original layout, not the defaulted one, so FilterFrame's Matches
  // compares against what frames actually carry.
  if (s.inSound.Take(sampleRate, format, layout) < 0)
    return FailAv("Setting up the audio filters", s.subject, AVERROR(ENOMEM));
  // On the first build SetUpAudio has not allocated the encoder yet; on a rebuild the new sink
  // gets the encoder's frame size again.
  if (s.encoder) FitSinkToEncoder(s);
  return true;
}

bool TaskConverter::SetUpAudio(StreamPath& s) {
  const AVCodecContext* dec = s.decoder.get();
  if (!ChooseEncoder(s, AVMEDIA_TYPE_AUDIO)) return false;
  const AVCodec* codec = s.encoderCodec;

  std::string volume;
  // 256 means unchanged, and a negative value means none given. 128 gives "volume=0.500000," with
  // the comma joining it to the next filter.
  if (out_.AudioVolume >= 0 && out_.AudioVolume != 256) {
    char text[64];
    std::snprintf(text, sizeof text, "volume=%f,", out_.AudioVolume / 256.0);
    volume = text;
  }
  // The output's sample rate and channel count win over the disc target's.
  const std::string constraints =
      AudioFormatConstraints(codec, out_.AudioSampleRate > 0 ? out_.AudioSampleRate : target_.sampleRate,
                             out_.AudioChannels > 0 ? out_.AudioChannels : target_.channels);
  // "anull" passes the sound through unchanged when there are no constraints.
  s.filterTail = volume + (constraints.empty() ? "anull" : "aformat=" + constraints);
  if (!BuildAudioFilters(s, dec->sample_rate, dec->sample_fmt, dec->ch_layout)) return false;

  s.encoder.reset(avcodec_alloc_context3(codec));
  if (!s.encoder) return FailAv("Preparing the audio encoder", s.subject, AVERROR(ENOMEM));
  AVCodecContext* enc = s.encoder.get();
  AVFilterContext* sink = s.filters.sink;
  enc->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(sink));
  enc->sample_rate = av_buffersink_get_sample_rate(sink);
  int err = av_buffersink_get_ch_layout(sink, &enc->ch_layout);
  if (err < 0) return FailAv("Setting up the audio filters", s.subject, err);
  // The time base is one tick per sample.
  enc->time_base = AVRational{1, enc->sample_rate};
  SetRateHeaderAndTag(enc, out_.AudioBitrate, target_.audioBitrate, out_.AudioTag);
  Dictionary options;
  err = options.set("threads", ThreadsOption(control_.maxCodecThreads).c_str());
  if (err < 0) return FailAv("Preparing the audio encoder", s.subject, err);
  err = avcodec_open2(enc, codec, options.get());
  if (err < 0) return FailCodec(std::string("Opening the audio encoder ") + codec->name, s, enc, err);
  FitSinkToEncoder(s);
  // A chain rebuilt because the input's sound changed (a broadcast switching between stereo and
  // surround, joined pieces) gives the encoder what it was opened with.
  const char* sampleFormat = av_get_sample_fmt_name(enc->sample_fmt);
  const std::string layout = ChannelLayoutText(enc->ch_layout);
  if (!sampleFormat || layout.empty()) return Fail("Unknown sample format or channel layout for " + s.subject);
  // Beside a picture, the sound keeps its distance from the picture's start, and its gaps.
  if (video_ && LosesSoundStart(muxer_)) {
    s.soundGaps = SoundGaps(static_cast<double>(std::max(enc->initial_padding, 0)) / enc->sample_rate,
                            contentLength_ > 0 ? contentLength_ : INT64_MAX);
  }
  // This replaces filterTail only for later rebuilds; the chain already built is not touched. An
  // example is "aformat=sample_fmts=fltp:sample_rates=48000:channel_layouts=stereo".
  s.filterTail = volume + "aformat=sample_fmts=" + sampleFormat + ":sample_rates=" + std::to_string(enc->sample_rate) +
                 ":channel_layouts=" + layout;
  return AddOutputStream(s);
}

bool TaskConverter::AddOutputStream(StreamPath& s) {
  s.output = avformat_new_stream(output_.get(), nullptr);
  if (!s.output) return FailAv("Adding a stream to the output", out_.FileName, AVERROR(ENOMEM));
  int err = avcodec_parameters_from_context(s.output->codecpar, s.encoder.get());
  if (err < 0) return FailAv("Adding a stream to the output", out_.FileName, err);
  // avformat_write_header may still change this time base, which is why packets are rescaled to
  // the stream's time base at write time.
  s.output->time_base = s.encoder->time_base;
  // The encoder's own stream facts, such as its coded-picture-buffer size, which the MPEG
  // muxers write into their system headers, as the ffmpeg tool hands them on.
  const AVCodecContext* enc = s.encoder.get();
  for (int i = 0; i < enc->nb_coded_side_data; ++i) {
    const AVPacketSideData& sd = enc->coded_side_data[i];
    // Each piece of coded side data is copied byte for byte into new stream side data of the same
    // type and size.
    uint8_t* data = av_stream_new_side_data(s.output, sd.type, sd.size);
    if (!data) return FailAv("Adding a stream to the output", out_.FileName, AVERROR(ENOMEM));
    std::memcpy(data, sd.data, sd.size);
  }
  if (s.type == AVMEDIA_TYPE_VIDEO) {
    // Frame rate and pixel shape go on video streams only.
    s.output->avg_frame_rate = s.frameRate;
    s.output->sample_aspect_ratio = s.encoder->sample_aspect_ratio;
  }
  return true;
}

bool TaskConverter::OpenOutputFile() {
  AVFormatContext* oc = output_.get();
  // The input's tags are copied into the output's metadata before the header is written.
  int err = av_dict_copy(&oc->metadata, input_->metadata, 0);
  if (err < 0) return FailAv("Copying the input's tags", out_.FileName, err);
  // MuxDelay is in seconds; the default of 0.7 becomes 700000 microseconds.
  oc->max_delay = static_cast<int>((out_.MuxDelay >= 0 ? out_.MuxDelay : 0.7) * AV_TIME_BASE);
  // The output's packet size wins over the target's; zero leaves packet_size untouched.
  const int packetSize = out_.PacketSize > 0 ? out_.PacketSize : target_.packetSize;
  if (packetSize > 0) oc->packet_size = static_cast<unsigned>(packetSize);

  // The interrupt callback is set before avio_open2, so the open itself can be interrupted.
  oc->interrupt_callback = AVIOInterruptCB{&TaskConverter::OutputInterruptCallback, this};
  // Muxers flagged AVFMT_NOFILE handle their own output, so for them no file is opened and
  // outputFileCreated_ is not set.
  if (!(muxer_->flags & AVFMT_NOFILE)) {
    // The output may have appeared since the task was checked; a pipe appearing there would
    // block the open until a reader comes.
    const std::string invalid = ValidateOutput(in_, out_);
    if (!invalid.empty()) return Fail(invalid);
    Dictionary options;
    // Only the file protocol is allowed, and the "file:" prefix keeps a name like "a:b.mp4" from
    // being read as a protocol.
    err = options.set("protocol_whitelist", "file");
    if (err < 0) return FailAv("Creating the output file", out_.FileName, err);
    const std::string url = "file:" + out_.FileName;
    err = avio_open2(&oc->pb, url.c_str(), AVIO_FLAG_WRITE, &oc->interrupt_callback, options.get());
    if (err < 0) return FailAv("Creating the output file", out_.FileName, err);
    // outputFileCreated_ is set only after a successful open.
    outputFileCreated_ = true;
    outputIdentity_.Remember(out_.FileName);
  }
  Dictionary muxOptions;
  const int muxRate = out_.MuxRate > 0 ? out_.MuxRate : target_.muxRate;
  // When no mux rate is set, err still holds the last result, which is non-negative because every
  // earlier failure already returned.
  if (muxRate > 0) err = muxOptions.set("muxrate", muxRate);
  const double preload = out_.MuxPreload >= 0 ? out_.MuxPreload : target_.preload;
  // The preload in seconds becomes microseconds: 0.5 gives 500000. A negative preload skips the
  // option.
  if (err >= 0 && preload >= 0) err = muxOptions.set("preload", static_cast<int64_t>(preload * AV_TIME_BASE));
  if (err < 0) return FailAv("Writing the header", out_.FileName, err);
  err = avformat_write_header(oc, muxOptions.get());
  if (err < 0) return FailAv("Writing the header", out_.FileName, err);
  // headerWritten_ is set only once the header is written.
  headerWritten_ = true;
  return true;
}

}  // namespace engine::task_conversion
