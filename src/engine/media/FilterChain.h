#pragma once
// A filter graph of one straight chain: source -> filters -> sink. Owned by one thread.
#include <string>

#include "engine/common/AvHandles.h"

namespace engine {

struct FilterChain {
  FilterGraphPtr graph;
  AVFilterContext* source = nullptr;  // "buffer" or "abuffer"
  AVFilterContext* sink = nullptr;    // "buffersink" or "abuffersink"
};

// Builds and configures the chain; `filters` is a filter-graph text such as
// "scale=320:240,format=pix_fmts=yuv420p" (empty passes frames through).
// `threads` bounds the graph's threads; 0 lets FFmpeg choose. Returns an AVERROR code; 0 on success.
int BuildFilterChain(FilterChain& chain, bool video, const std::string& sourceArgs, const std::string& filters,
                     int threads);

}  // namespace engine
