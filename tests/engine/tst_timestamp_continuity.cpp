// Telling a broken time from a jump a file really makes: one video stream of 25 pictures a
// second, ten seconds long by its own account, read for two seconds before the packet in question;
// and where an input starts, judged from the first packets of its streams.
#include <QtTest>

#include <optional>
#include <vector>

#include "engine/media/TimestampContinuity.h"

using engine::InputClock;
using engine::StartPacket;
using engine::TimestampContinuity;

Q_DECLARE_METATYPE(std::vector<StartPacket>)
Q_DECLARE_METATYPE(InputClock)

namespace {
constexpr qint64 kSecond = 1000000;
constexpr qint64 kFrame = 40000;
constexpr qint64 kHours = 9834 * kSecond;
constexpr qint64 kNone = -1;  // the packet has no such time
constexpr qint64 kBroken = 3000 * kSecond;
constexpr qint64 kSound = 24000;  // one MPEG audio frame at 48 kHz

// `count` packets of `stream` from `from` on, `step` apart, each `step` long; a picture's
// presentation time `lead` after its decoding time, a sound's the same as it.
std::vector<StartPacket> Run(std::size_t stream, qint64 from, int count, qint64 step, qint64 lead = 0) {
  std::vector<StartPacket> packets;
  for (int i = 0; i < count; ++i) {
    const int64_t t = from + i * step;
    packets.push_back({stream, t, t + lead, step});
  }
  return packets;
}

std::vector<StartPacket> Join(std::vector<std::vector<StartPacket>> parts) {
  std::vector<StartPacket> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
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
    QTest::newRow("presentation hours after its decoding")
        << true << ten << due << kHours << qint64(0) << false << true;
    QTest::newRow("the same where the clock never jumps")
        << false << ten << due << kHours << qint64(0) << false << true;
    QTest::newRow("both hours ahead, clock may jump")
        << true << ten << kHours << kHours << -(kHours - due) << false << false;
    QTest::newRow("clock starts again") << true << ten << qint64(0) << qint64(0) << due << false << false;
    QTest::newRow("both hours past the stated length") << false << ten << kHours << kHours << qint64(0) << true << true;
    QTest::newRow("a gap within the stated length")
        << false << 7200 * kSecond << 3600 * kSecond << 3600 * kSecond << qint64(0) << false << false;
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
    TimestampContinuity continuity(formatMayJump ? InputClock::MayJump : InputClock::Stored, {statedEnd});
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
    TimestampContinuity continuity(InputClock::Stored, {10 * kSecond});
    qint64 t = 0;
    for (; t < 2 * kSecond; t += kFrame) continuity.Judge(0, t, t, kFrame);
    QVERIFY(continuity.Judge(0, kHours, kHours, kFrame).dropDts);
    const TimestampContinuity::Verdict next = continuity.Judge(0, t, t, kFrame);
    QVERIFY(!next.dropDts && !next.dropPts);
    QCOMPARE(next.correction, int64_t(0));
  }

  // Two seconds of a picture stream (0) that states it ends at 3030 s (its muxer counted a
  // jump in), beside a sound stream (1) that states where it ends, or none; then the picture's
  // next packet lands somewhere. A pause where the clock is stored is kept, unless the picture
  // leaves the sound behind; where the clock may jump it is taken out for every stream.
  void judgesAJumpOfOneStream_data() {
    QTest::addColumn<InputClock>("clock");
    QTest::addColumn<qint64>("soundEnd");    // -1: no sound stream
    QTest::addColumn<qint64>("lastLength");  // of the picture before the landing one
    QTest::addColumn<qint64>("landing");
    QTest::addColumn<qint64>("correction");   // for every stream
    QTest::addColumn<qint64>("streamShift");  // for the picture's alone
    const qint64 due = 2 * kSecond + kFrame, forty = 40 * kSecond;
    QTest::newRow("stored: a pause while the sound goes on")
        << InputClock::Stored << forty << kFrame << 32 * kSecond << qint64(0) << qint64(0);
    QTest::newRow("stored: a pause, the picture alone")
        << InputClock::Stored << qint64(-1) << kFrame << kBroken << qint64(0) << qint64(0);
    QTest::newRow("stored: past the end of the sound")
        << InputClock::Stored << 2 * kSecond << kFrame << kBroken << qint64(0) << due - kBroken;
    // A slideshow's reordered pictures go back seconds.
    QTest::newRow("stored: back by more than a jump")
        << InputClock::Stored << forty << kFrame << -9 * kSecond << qint64(0) << qint64(0);
    // A damaged MP4 sample holds the jump in its own length: the landing follows by its own.
    QTest::newRow("stored: a length that holds the jump, past the end of the sound")
        << InputClock::Stored << 2 * kSecond << kBroken - 2 * kSecond << kBroken << qint64(0)
        << 2 * kSecond + kFrame - kBroken;
    QTest::newRow("may jump: a pause is taken out")
        << InputClock::MayJump << forty << kFrame << 32 * kSecond << due - 32 * kSecond << qint64(0);
    QTest::newRow("ogg: a pause is kept")
        << InputClock::RestartsOnly << forty << kFrame << 32 * kSecond << qint64(0) << qint64(0);
    QTest::newRow("ogg: a chained link starts again")
        << InputClock::RestartsOnly << forty << kFrame << qint64(0) << due << qint64(0);
  }

  void judgesAJumpOfOneStream() {
    QFETCH(InputClock, clock);
    QFETCH(qint64, soundEnd);
    QFETCH(qint64, lastLength);
    QFETCH(qint64, landing);
    QFETCH(qint64, correction);
    QFETCH(qint64, streamShift);
    const bool sound = soundEnd >= 0;
    TimestampContinuity continuity(
        clock, sound ? std::vector<int64_t>{3030 * kSecond, soundEnd} : std::vector<int64_t>{3030 * kSecond});
    for (qint64 t = 0; t < 2 * kSecond; t += kFrame) {
      QCOMPARE(continuity.Judge(0, t, t, kFrame).streamShift, int64_t(0));
      if (sound) continuity.Judge(1, t, t, kFrame);
    }
    continuity.Judge(0, 2 * kSecond, 2 * kSecond, lastLength);
    const TimestampContinuity::Verdict v = continuity.Judge(0, landing, landing, kFrame);
    QCOMPARE(qint64(v.correction), correction);
    QCOMPARE(qint64(v.streamShift), streamShift);
    QCOMPARE(v.jumpTakenOut, correction != 0 || streamShift != 0);
    QVERIFY(!v.dropDts && !v.dropPts);
    QCOMPARE(continuity.TimesMended(0), v.jumpTakenOut);
    // The packets after it follow on from it.
    const TimestampContinuity::Verdict next =
        continuity.Judge(0, landing + correction + kFrame, landing + correction + kFrame, kFrame);
    QCOMPARE(qint64(next.streamShift), streamShift);
    QVERIFY(!next.jumpTakenOut && next.correction == 0);
  }

  // One picture stamped hours on past the end of the sound, then the pictures after it in their
  // place: only that one is moved, the rest keep their own times.
  void aLoneTimeAheadIsMovedAlone() {
    TimestampContinuity continuity(InputClock::Stored, {3030 * kSecond, 2 * kSecond});
    qint64 t = 0;
    for (; t < 2 * kSecond; t += kFrame) {
      continuity.Judge(0, t, t, kFrame);
      continuity.Judge(1, t, t, kFrame);
    }
    const TimestampContinuity::Verdict lone = continuity.Judge(0, kBroken, kBroken, kFrame);
    QVERIFY(lone.jumpTakenOut);
    QCOMPARE(qint64(lone.streamShift), t - kBroken);
    const TimestampContinuity::Verdict back = continuity.Judge(0, t + kFrame, t + kFrame, kFrame);
    QVERIFY(back.jumpTakenOut);
    QCOMPARE(qint64(back.streamShift), qint64(0));
    const TimestampContinuity::Verdict on = continuity.Judge(0, t + 2 * kFrame, t + 2 * kFrame, kFrame);
    QVERIFY(!on.jumpTakenOut && on.streamShift == 0 && !on.dropDts && !on.dropPts);
  }

  // The first packets of a picture stream (0) and a sound stream (1), as an MPEG stream holds
  // them, or as a file that stores each packet's time: which are given new times, and where the
  // input is judged to start.
  void judgesWhereTheInputStarts_data() {
    QTest::addColumn<InputClock>("clock");
    QTest::addColumn<std::vector<StartPacket>>("packets");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<int>("mended");        // index of a packet whose times are checked; -1: none changed
    QTest::addColumn<qint64>("mendedDts");  // its decoding time after; kNone: it has none
    QTest::addColumn<qint64>("mendedPts");
    const qint64 half = kSecond / 2;
    const auto picture = Run(0, half, 24, kFrame, kFrame);
    const auto sound = Run(1, half, 24, kSound);
    QTest::newRow("undamaged") << InputClock::MayJump << Join({picture, sound}) << half << -1 << kNone << kNone;
    // The first picture stamped 3000 s: given the time before the second's.
    auto firstPicture = Join({picture, sound});
    firstPicture[0].dts = kBroken;
    firstPicture[0].pts = kBroken + kFrame;
    QTest::newRow("first picture at 3000 s")
        << InputClock::MayJump << firstPicture << half << 0 << half << half + kFrame;
    // The first sound stamped 3000 s, read before the pictures.
    auto firstSound = Join({sound, picture});
    firstSound[0].dts = firstSound[0].pts = kBroken;
    QTest::newRow("first sound at 3000 s") << InputClock::MayJump << firstSound << half << 0 << half << half;
    // The demuxer timed the next few packets from the broken one: the run of them goes back.
    auto timedFromIt = Join({Run(0, kBroken, 6, kFrame), Run(0, half + 6 * kFrame, 18, kFrame), sound});
    timedFromIt[1].pts = timedFromIt[2].pts = std::nullopt;
    QTest::newRow("a run timed from a broken first time")
        << InputClock::MayJump << timedFromIt << half << 1 << half + kFrame << kNone;
    // A presentation time hours from its own decoding time says nothing of the start.
    auto farPresentation = Join({picture, sound});
    farPresentation[0].pts = kBroken;
    QTest::newRow("first presentation time far from its decoding")
        << InputClock::MayJump << farPresentation << half << 0 << half << kNone;
    // A stream that really starts a minute later keeps its times, and so does one whose
    // packets are each more than a jump apart (a slide every 15 s).
    QTest::newRow("sound really a minute late")
        << InputClock::MayJump << Join({picture, Run(1, 60 * kSecond, 24, kSound)}) << half + kFrame << -1 << kNone
        << kNone;
    QTest::newRow("slides 15 s apart") << InputClock::MayJump << Run(0, 0, 24, 15 * kSecond) << qint64(0) << -1 << kNone
                                       << kNone;
    // A jump after the stream's longest run is a jump, left to the continuity judge.
    QTest::newRow("a jump after the start")
        << InputClock::MayJump << Join({Run(0, half, 20, kFrame), Run(0, kBroken, 4, kFrame)}) << half << -1 << kNone
        << kNone;
    // Where times are stored, a run goes back only when its times lie after the rest, or when
    // no other stream has a packet near it: pictures before a pause beside sound, and a held
    // title alone in its file, are real.
    QTest::newRow("stored: first picture at 3000 s")
        << InputClock::Stored << firstPicture << half << 0 << half << half + kFrame;
    QTest::newRow("stored: pictures before a pause, beside sound")
        << InputClock::Stored
        << Join({Run(0, half, 5, kFrame, kFrame), Run(0, 60 * kSecond, 19, kFrame, kFrame), sound}) << half << -1
        << kNone << kNone;
    QTest::newRow("stored: a title held 12 s, alone")
        << InputClock::Stored << Join({Run(0, 0, 1, kFrame), Run(0, 12 * kSecond, 23, kFrame)}) << qint64(0) << -1
        << kNone << kNone;
    // Three pictures stamped 3000 s early, before every sound packet: moved as a whole.
    QTest::newRow("stored: pictures alone before all the sound")
        << InputClock::Stored
        << Join({Run(0, 0, 3, kFrame), Run(0, kBroken + 3 * kFrame, 21, kFrame), Run(1, kBroken, 24, kSound)})
        << kBroken << 1 << kBroken + kFrame << kBroken + kFrame;
    // The jump held in the first picture's own length: it goes back by the stream's usual length.
    auto lengthHolds = Join({Run(0, -kBroken, 1, kBroken), Run(0, 0, 23, kFrame), Run(1, 0, 24, kSound)});
    QTest::newRow("stored: a first length that holds the jump")
        << InputClock::Stored << lengthHolds << -kFrame << 0 << -kFrame << -kFrame;
    QTest::newRow("may jump: a first length that holds the jump")
        << InputClock::MayJump << lengthHolds << -kFrame << 0 << -kFrame << -kFrame;
  }

  void judgesWhereTheInputStarts() {
    QFETCH(InputClock, clock);
    QFETCH(std::vector<StartPacket>, packets);
    QFETCH(qint64, start);
    QFETCH(int, mended);
    QFETCH(qint64, mendedDts);
    QFETCH(qint64, mendedPts);
    std::vector<StartPacket> judged = packets;
    const std::optional<int64_t> judgedStart = engine::MendStartTimes(judged, clock).start;
    QVERIFY(judgedStart.has_value());
    QCOMPARE(qint64(*judgedStart), start);
    if (mended < 0) {
      for (std::size_t i = 0; i < packets.size(); ++i) {
        QVERIFY2(judged[i].dts == packets[i].dts && judged[i].pts == packets[i].pts,
                 qPrintable(QString("packet %1 changed").arg(i)));
      }
      return;
    }
    // The packets after the broken ones keep their times.
    QCOMPARE(judged.back().dts, packets.back().dts);
    const StartPacket& p = judged[std::size_t(mended)];
    QCOMPARE(p.dts ? qint64(*p.dts) : kNone, mendedDts);
    QCOMPARE(p.pts ? qint64(*p.pts) : kNone, mendedPts);
  }
};

QTEST_GUILESS_MAIN(TestTimestampContinuity)
#include "tst_timestamp_continuity.moc"
