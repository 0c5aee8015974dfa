// Telling a broken time from a jump a file really makes: one video stream of 25 pictures a
// second, ten seconds long by its own account, read for two seconds before the packet in question.
#include <QtTest>

#include <optional>

#include "engine/media/TimestampContinuity.h"

using engine::TimestampContinuity;

namespace {
constexpr qint64 kSecond = 1000000;
constexpr qint64 kFrame = 40000;
constexpr qint64 kHours = 9834 * kSecond;
constexpr qint64 kNone = -1;  // the packet has no such time
}  // namespace

class TestTimestampContinuity : public QObject {
  Q_OBJECT

 private slots:
  void judgesThePacketAfterTwoSeconds_data() {
    QTest::addColumn<bool>("formatMayJump");  // an MPEG stream, whose clock may start again
    QTest::addColumn<qint64>("statedEnd");    // 0: the stream states no length
    QTest::addColumn<qint64>("dts");          // on the timeline; the packet is due at 2 s
    QTest::addColumn<qint64>("pts");
    QTest::addColumn<qint64>("correction");
    QTest::addColumn<bool>("dropDts");
    QTest::addColumn<bool>("dropPts");
    const qint64 due = 2 * kSecond, ten = 10 * kSecond;
    QTest::newRow("in order") << true << ten << due << due + 3 * kFrame << qint64(0) << false << false;
    QTest::newRow("presentation hours after its decoding") << true << ten << due << kHours << qint64(0) << false << true;
    QTest::newRow("the same where the clock never jumps") << false << ten << due << kHours << qint64(0) << false << true;
    QTest::newRow("both hours ahead, clock may jump") << true << ten << kHours << kHours << -(kHours - due) << false
                                                     << false;
    QTest::newRow("clock starts again") << true << ten << qint64(0) << qint64(0) << due << false << false;
    QTest::newRow("both hours past the stated length") << false << ten << kHours << kHours << qint64(0) << true << true;
    QTest::newRow("a gap within the stated length") << false << 7200 * kSecond << 3600 * kSecond << 3600 * kSecond
                                                    << qint64(0) << false << false;
    QTest::newRow("a gap, no stated length") << false << qint64(0) << kHours << kHours << qint64(0) << false << false;
    QTest::newRow("only a presentation time, hours past the stated length")
        << false << ten << kNone << kHours << qint64(0) << false << true;
    QTest::newRow("only a presentation time, in order") << false << ten << kNone << due << qint64(0) << false << false;
  }

  void judgesThePacketAfterTwoSeconds() {
    QFETCH(bool, formatMayJump);
    QFETCH(qint64, statedEnd);
    QFETCH(qint64, dts);
    QFETCH(qint64, pts);
    QFETCH(qint64, correction);
    QFETCH(bool, dropDts);
    QFETCH(bool, dropPts);
    TimestampContinuity continuity(formatMayJump, {statedEnd});
    for (qint64 t = 0; t < 2 * kSecond; t += kFrame) {
      const TimestampContinuity::Verdict v = continuity.Judge(0, t, t + kFrame, kFrame);
      QCOMPARE(v.correction, int64_t(0));
      QVERIFY(!v.dropDts && !v.dropPts);
    }
    const auto time = [](qint64 t) { return t == kNone ? std::nullopt : std::optional<int64_t>(t); };
    const TimestampContinuity::Verdict v = continuity.Judge(0, time(dts), time(pts), kFrame);
    QCOMPARE(v.correction, int64_t(correction));
    QCOMPARE(v.dropDts, dropDts);
    QCOMPARE(v.dropPts, dropPts);
  }

  // A stray time is no new footing: the packets after it are judged against those before it.
  void packetsAfterAStrayTimeFollowTheOnesBefore() {
    TimestampContinuity continuity(false, {10 * kSecond});
    qint64 t = 0;
    for (; t < 2 * kSecond; t += kFrame) continuity.Judge(0, t, t, kFrame);
    QVERIFY(continuity.Judge(0, kHours, kHours, kFrame).dropDts);
    const TimestampContinuity::Verdict next = continuity.Judge(0, t, t, kFrame);
    QVERIFY(!next.dropDts && !next.dropPts);
    QCOMPARE(next.correction, int64_t(0));
  }
};

QTEST_GUILESS_MAIN(TestTimestampContinuity)
#include "tst_timestamp_continuity.moc"
