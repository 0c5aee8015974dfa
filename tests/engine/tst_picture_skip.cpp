// What the preview's picture decoder leaves out while its pictures come late: pictures at 60 a
// second, each coming in time or some milliseconds late, as a busy machine or a costly picture
// makes them come.
#include <QtTest>

#include "engine/player/PictureSkip.h"

using engine::PictureSkip;

namespace {

constexpr int64_t kFrame = 16'667;  // microseconds, at 60 a second

// Pictures from `from` to `to` seconds, each `lateFrom` ms late at the start and `lateTo` ms late
// at the end (0 or less: in time, waiting to be shown). Gives what the decoder leaves out after.
AVDiscard Feed(PictureSkip& skip, double from, double to, double lateFrom, double lateTo) {
  const int64_t first = static_cast<int64_t>(from * 1e6), last = static_cast<int64_t>(to * 1e6);
  for (int64_t pts = first; pts < last; pts += kFrame) {
    const double share = double(pts - first) / double(last - first);
    const auto lateness = static_cast<int64_t>((lateFrom + (lateTo - lateFrom) * share) * 1000);
    skip.Came(pts, lateness <= 0, lateness, kFrame);
  }
  return skip.Discard();
}

}  // namespace

class TestPictureSkip : public QObject {
  Q_OBJECT

 private slots:
  // A key frame full of detail costs three pictures, which the decoder catches up with at once.
  void aCostlyPictureLeavesNothingOut() {
    PictureSkip skip;
    Feed(skip, 0, 1, 0, 0);
    QCOMPARE(Feed(skip, 1, 1.05, 50, 20), AVDISCARD_DEFAULT);
    QCOMPARE(Feed(skip, 1.05, 3, 0, 0), AVDISCARD_DEFAULT);
  }

  // A decoder that falls further and further behind leaves out more and more, a step at a time,
  // each after the pictures decoded before it have come out.
  void fallingBehindLeavesOutMoreStepByStep() {
    PictureSkip skip;
    QCOMPARE(Feed(skip, 0, 0.2, 20, 100), AVDISCARD_DEFAULT);
    QCOMPARE(Feed(skip, 0.2, 0.3, 100, 150), AVDISCARD_NONREF);
    QCOMPARE(Feed(skip, 0.3, 0.6, 150, 300), AVDISCARD_NONREF);
    QCOMPARE(Feed(skip, 0.6, 0.9, 300, 450), AVDISCARD_BIDIR);
    QCOMPARE(Feed(skip, 0.9, 2, 450, 1000), AVDISCARD_NONKEY);
  }

  // Pictures that catch up after a step need no further one; once they come in time for a
  // second, the decoder decodes more again.
  void catchingUpHoldsTheStepAndTimeInHandTakesItBack() {
    PictureSkip skip;
    QCOMPARE(Feed(skip, 0, 0.4, 20, 200), AVDISCARD_NONREF);
    QCOMPARE(Feed(skip, 0.4, 1.5, 180, 20), AVDISCARD_NONREF);
    QCOMPARE(Feed(skip, 1.5, 2.4, 0, 0), AVDISCARD_NONREF);
    QCOMPARE(Feed(skip, 2.4, 2.7, 0, 0), AVDISCARD_DEFAULT);
    // A seek starts again with everything decoded.
    Feed(skip, 3, 4, 20, 400);
    QVERIFY(skip.Discard() != AVDISCARD_DEFAULT);
    skip.Reset();
    QCOMPARE(skip.Discard(), AVDISCARD_DEFAULT);
  }
};

QTEST_GUILESS_MAIN(TestPictureSkip)
#include "tst_picture_skip.moc"
