// A header that climbs out of its folder; the climbing-include check must name its lines.
#pragma once
#include <vector>
#include "player/Fine.h"

#include <../../joblist/JobSlot.h>
#include "../conversion/FrameQueue.h"
