#pragma once
// Pictures shaped like frames of real video (shading, skin, texture, grain) for judging the GIF
// snapshot's colours, FFmpeg's own palettegen + paletteuse result to judge them against, and the
// peak signal-to-noise ratio between two pictures. Header only: the users link FFmpeg already.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <gif_lib.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/mem.h>
}

#include "engine/common/AvHandles.h"
#include "engine/common/FFmpegError.h"
#include "engine/media/FilterChain.h"
#include "engine/media/FrameRGB.h"
#include "engine/player/SnapshotPicture.h"

namespace testsupport {

inline engine::TFrameRGB RgbFromAvFrame(const AVFrame* f) {
  engine::TFrameRGB out;
  out.Width = f->width;
  out.Height = f->height;
  out.Pixels.resize(static_cast<size_t>(f->width) * f->height * 3);
  for (int y = 0; y < f->height; ++y)
    std::copy_n(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], f->width * 3,
                out.Pixels.data() + static_cast<size_t>(y) * f->width * 3);
  return out;
}

// The first picture of a filter-graph source such as "mandelbrot=s=640x360", in RGB24.
inline engine::TFrameRGB FrameFromSource(const std::string& source, std::string& error) {
  engine::FilterGraphPtr graph(avfilter_graph_alloc());
  AVFilterContext* sink = nullptr;
  int err = graph ? avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                                 graph.get())
                  : AVERROR(ENOMEM);
  AVFilterInOut* inputs = avfilter_inout_alloc();
  AVFilterInOut* outputs = nullptr;
  if (err >= 0 && inputs) {
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    err = avfilter_graph_parse_ptr(graph.get(), (source + ",format=rgb24").c_str(), &inputs, &outputs, nullptr);
  }
  avfilter_inout_free(&inputs);
  avfilter_inout_free(&outputs);
  if (err >= 0) err = avfilter_graph_config(graph.get(), nullptr);
  engine::FramePtr frame(av_frame_alloc());
  if (err >= 0) err = av_buffersink_get_frame(sink, frame.get());
  if (err < 0) {
    error = engine::AvErrorMessage("rendering", source, err);
    return {};
  }
  return RgbFromAvFrame(frame.get());
}

// `frame` as the engine hands a snapshot to the writer: with the palette it chooses for a GIF.
inline engine::TSnapshotPicture SnapshotOf(const engine::TFrameRGB& frame, const std::string& type) {
  engine::TSnapshotPicture snapshot;
  snapshot.Picture = frame;
  if (type == "GIF") engine::PaletteOf(frame, snapshot.Palette, snapshot.PaletteError);
  return snapshot;
}

// `frame` through `filters` (a filter-graph text from one input to one output), in RGB24.
inline engine::TFrameRGB Filtered(const engine::TFrameRGB& frame, const std::string& filters, std::string& error) {
  char args[128];
  std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", frame.Width,
                frame.Height, static_cast<int>(AV_PIX_FMT_RGB24));
  engine::FilterChain chain;
  int err = engine::BuildFilterChain(chain, true, args, filters + ",format=rgb24", 1);
  engine::FramePtr in(av_frame_alloc()), out(av_frame_alloc());
  if (err >= 0 && (!in || !out)) err = AVERROR(ENOMEM);
  if (err >= 0) {
    in->format = AV_PIX_FMT_RGB24;
    in->width = frame.Width;
    in->height = frame.Height;
    err = av_frame_get_buffer(in.get(), 0);
  }
  if (err >= 0) {
    for (int y = 0; y < frame.Height; ++y)
      std::copy_n(frame.Pixels.data() + static_cast<size_t>(y) * frame.Width * 3, frame.Width * 3,
                  in->data[0] + static_cast<ptrdiff_t>(y) * in->linesize[0]);
    err = av_buffersrc_add_frame(chain.source, in.get());
  }
  if (err >= 0) err = av_buffersrc_add_frame(chain.source, nullptr);
  if (err >= 0) err = av_buffersink_get_frame(chain.sink, out.get());
  if (err < 0) {
    error = engine::AvErrorMessage("filtering", filters, err);
    return {};
  }
  return RgbFromAvFrame(out.get());
}

// What FFmpeg's own filters make of the picture with 256 colours and Floyd-Steinberg dithering.
inline engine::TFrameRGB PaletteUseReference(const engine::TFrameRGB& frame, std::string& error) {
  return Filtered(frame,
                  "split[a][b];[a]palettegen=max_colors=256:reserve_transparent=0[p];"
                  "[b][p]paletteuse=dither=floyd_steinberg",
                  error);
}

// A portrait as a camera takes it: a sky fading to haze, a lit face of skin tones with darker
// hair, leaves of many greens, and sensor grain over all of it.
inline engine::TFrameRGB Portrait(int w, int h) {
  engine::TFrameRGB f;
  f.Width = w;
  f.Height = h;
  f.Pixels.resize(static_cast<size_t>(w) * h * 3);
  std::mt19937 random(11);
  std::normal_distribution<double> grain(0.0, 3.0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      double r = 110 + 90 * v, g = 150 + 60 * v, b = 230 - 40 * v;  // sky
      if (v > 0.7) {                                                // leaves
        const double leaf = std::sin(x * 0.21 + std::sin(y * 0.13) * 3) * std::cos(y * 0.17 + x * 0.05);
        r = 40 + 30 * leaf;
        g = 110 + 50 * leaf + 30 * u;
        b = 35 + 20 * leaf;
      }
      const double dx = (u - 0.45) / 0.17, dy = (v - 0.48) / 0.3;
      const double d = dx * dx + dy * dy;
      if (d < 1.25 && dy < -0.45) {  // hair
        r = 60 + 25 * std::sin(x * 0.9);
        g = 40 + 15 * std::sin(x * 0.9);
        b = 28;
      }
      if (d < 1) {  // face, lit from the left
        const double light = 0.55 + 0.45 * std::sqrt(1 - d) * (1 - 0.5 * dx);
        r = 235 * light;
        g = 180 * light;
        b = 150 * light;
      }
      uint8_t* p = &f.Pixels[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(r + grain(random), 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(g + grain(random), 0.0, 255.0));
      p[2] = static_cast<uint8_t>(std::clamp(b + grain(random), 0.0, 255.0));
    }
  }
  return f;
}

struct ContentFrame {
  std::string name;
  engine::TFrameRGB frame;
};

// Four pictures of w x h with the shapes of real video. Empty with `error` set when FFmpeg
// could not render one.
inline std::vector<ContentFrame> ContentFrames(int w, int h, std::string& error) {
  const std::string size = "s=" + std::to_string(w) + "x" + std::to_string(h);
  std::vector<ContentFrame> frames{{"portrait", Portrait(w, h)}};
  const std::pair<const char*, std::string> sources[] = {
      {"fractal with grain", "mandelbrot=" + size + ",noise=alls=6:allf=t"},
      {"test card, soft", "testsrc2=" + size + ",gblur=sigma=1.2,noise=alls=3:allf=t"},
      // Drawn small and enlarged: soft edges, and smooth runs of the mould's colours.
      {"cells with mould", "life=s=" + std::to_string(w / 4) + "x" + std::to_string(h / 4) +
                               ":mold=25:ratio=0.3:seed=5,select=gte(n\\,20),scale=" + std::to_string(w) + ":" +
                               std::to_string(h) + ":flags=bicubic,noise=alls=4:allf=t"},
  };
  for (const auto& [name, source] : sources) {
    engine::TFrameRGB f = FrameFromSource(source, error);
    if (f.Width == 0) return {};
    frames.push_back({name, std::move(f)});
  }
  return frames;
}

// 10 log10(255² / mean squared error) over all three channels; 99 for equal pictures.
inline double Psnr(const engine::TFrameRGB& a, const engine::TFrameRGB& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels.size() != b.Pixels.size() || a.Pixels.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) {
    const double d = double(a.Pixels[i]) - double(b.Pixels[i]);
    sum += d * d;
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(a.Pixels.size()) / sum);
}

// The first image of a GIF file as RGB24 (empty when it cannot be read).
inline engine::TFrameRGB ReadGif(const std::string& path) {
  engine::TFrameRGB out;
  int code = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
  if (!gif) return out;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
    if (map && w > 0 && h > 0) {
      out.Width = w;
      out.Height = h;
      out.Pixels.resize(static_cast<size_t>(w) * h * 3);
      for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const int index = std::min<int>(image.RasterBits[i], map->ColorCount - 1);
        out.Pixels[i * 3] = map->Colors[index].Red;
        out.Pixels[i * 3 + 1] = map->Colors[index].Green;
        out.Pixels[i * 3 + 2] = map->Colors[index].Blue;
      }
    }
  }
  DGifCloseFile(gif, &code);
  return out;
}

}  // namespace testsupport
