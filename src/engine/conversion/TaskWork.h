#pragma once
// A rough measure of how much processor work a task is, to weigh the tasks of a run against
// each other when the cores are shared out. Only ratios between tasks matter: the unit is the
// work of decoding one million pixels. Plain functions, any thread.
#include <vector>

#include "engine/conversion/EngineOptions.h"
#include "engine/media/TAVProbe.h"

namespace engine {

// The work of converting an input that reading found to be `in` with `out`, or 0 when the
// input's length or picture is unknown.
double EstimateTaskWork(const TFileStreamInfo& in, const TOutputOptions& out);

// How many of the run's tasks will share the cores while the task at `index` converts: itself,
// and each task after it in the run counted by its work against this one's, at most one each (a
// task much lighter than this one ends long before it). A task of unknown work counts as one,
// and so does every later task when this one's work is unknown. Stops counting at `enough`.
double WeighedTasksLeft(const std::vector<double>& work, int index, double enough);

}  // namespace engine
