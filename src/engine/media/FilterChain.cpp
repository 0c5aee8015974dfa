/*
 * Builds a filter graph of a buffer source, the parsed filter text and a buffer sink, then
 * configures it; callers feed frames into chain.source and pull them from chain.sink.
 */
#include "engine/media/FilterChain.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/mem.h>
}

namespace engine {

namespace {
struct InOutDeleter {
  void operator()(AVFilterInOut* p) const { avfilter_inout_free(&p); }
};
using InOutPtr = std::unique_ptr<AVFilterInOut, InOutDeleter>;
}  // namespace

int BuildFilterChain(FilterChain& chain, bool video, const std::string& sourceArgs, const std::string& filters,
                     int threads) {
  // Resetting frees any earlier graph; on failure the chain keeps what was built so far, owned by
  // its graph.
  chain = FilterChain{};
  chain.graph.reset(avfilter_graph_alloc());
  if (!chain.graph) return AVERROR(ENOMEM);
  AVFilterGraph* g = chain.graph.get();
  g->nb_threads = threads > 0 ? threads : 0;
  // Scalers that the graph inserts by itself use the same method as explicit ones.
  g->scale_sws_opts = av_strdup("flags=bicubic");
  if (!g->scale_sws_opts) return AVERROR(ENOMEM);

  int err = avfilter_graph_create_filter(&chain.source, avfilter_get_by_name(video ? "buffer" : "abuffer"), "in",
                                         sourceArgs.c_str(), nullptr, g);
  if (err < 0) return err;
  err = avfilter_graph_create_filter(&chain.sink, avfilter_get_by_name(video ? "buffersink" : "abuffersink"), "out",
                                     nullptr, nullptr, g);
  if (err < 0) return err;

  // Empty text becomes a pass-through filter, so the parser still links source to sink.
  const std::string text = filters.empty() ? (video ? "null" : "anull") : filters;
  InOutPtr outputs(avfilter_inout_alloc());
  InOutPtr inputs(avfilter_inout_alloc());
  if (!outputs || !inputs) return AVERROR(ENOMEM);
  // The source's open output is labelled "in" and the sink's open input "out", the labels the
  // filter text's unlabelled ends link to.
  outputs->name = av_strdup("in");
  outputs->filter_ctx = chain.source;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = chain.sink;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  if (!outputs->name || !inputs->name) return AVERROR(ENOMEM);

  // The parser may consume or replace these lists, so they pass to raw pointers and whatever
  // remains is freed afterwards.
  AVFilterInOut* in = inputs.release();
  AVFilterInOut* out = outputs.release();
  err = avfilter_graph_parse_ptr(g, text.c_str(), &in, &out, nullptr);
  avfilter_inout_free(&in);
  avfilter_inout_free(&out);
  if (err < 0) return err;
  return avfilter_graph_config(g, nullptr);
}

}  // namespace engine
