#pragma once
// The priority a conversion worker gives itself.
#include <string>

namespace engine {

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal };

// Lowers the calling thread's own priority: tpIdle puts it in the idle scheduling class,
// tpLowest and tpLower give it the nice value 19 and 10, tpNormal leaves it unchanged.
// Threads that it creates afterwards (a codec's threads) inherit the setting. Returns ""
// or the reason it could not be applied. Any thread, for itself only.
std::string ApplyThreadPriority(TThreadPriority priority);

}  // namespace engine
