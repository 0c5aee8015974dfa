/*
 * Turns one engine progress notice into its row's four texts, keeping no state between calls: a
 * truncated percentage, the frame rate, the converted media time and the size.
 */
#include "conversion/ProgressCells.h"

#include <cmath>
#include <limits>

#include "joblist/JobRow.h"

namespace conversion {
namespace {

// current * 100 / total, truncated, without overflowing for any 64-bit pair.
qint64 Percent(qint64 current, qint64 total) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  // Below max/100, current × 100 cannot overflow. Larger values go through long double and are
  // truncated toward zero, like the integer path.
  if (current > -kMax / 100 && current < kMax / 100) return current * 100 / total;
  return static_cast<qint64>(std::trunc(static_cast<long double>(current) * 100.0L / static_cast<long double>(total)));
}

}  // namespace

ProgressCells ProgressCellsOf(const engine::TProgressInfo& info) {
  ProgressCells cells;
  // A length of zero or less shows N/A, so Percent never divides by zero.
  cells.progress = info.TotalDuration > 0
                       ? QString::number(Percent(info.CurrentDuration, info.TotalDuration)) + QLatin1Char('%')
                       : QStringLiteral("N/A");
  if (info.FPS > 0) cells.fps = QString::number(info.FPS);
  cells.currentTime = joblist::SecToDate(info.CurrentDuration / 1000000);
  cells.convertedSize = joblist::SizeText(info.CurrentSize);
  return cells;
}

}  // namespace conversion
