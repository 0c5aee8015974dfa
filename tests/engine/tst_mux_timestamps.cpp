// Mending a packet's times before the muxer: after a packet written at 0 that lasts 1000 ticks,
// the next one as the encoder handed it, and what reaches the muxer.
#include <QtTest>

#include "engine/conversion/MuxTimestamps.h"

using engine::WrittenTimes;

class TestMuxTimestamps : public QObject {
  Q_OBJECT

 private slots:
  void mendsTheNextPacket_data() {
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<qint64>("pts");  // the next packet's, its decoding time the same
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("written");  // its time as written
    QTest::newRow("sound that follows on") << true << true << qint64(1000) << true << qint64(1000);
    QTest::newRow("sound a tick early, its times rounded") << true << true << qint64(999) << true << qint64(999);
    QTest::newRow("sound overlapping a third of itself") << true << true << qint64(700) << true << qint64(1000);
    QTest::newRow("sound mostly on what is written") << true << true << qint64(300) << false << qint64(0);
    QTest::newRow("sound thrown back before it") << true << false << qint64(-500) << false << qint64(0);
    QTest::newRow("sound after a gap keeps its time") << true << true << qint64(5000) << true << qint64(5000);
    QTest::newRow("picture at the same time, strict muxer") << false << true << qint64(0) << true << qint64(1);
    QTest::newRow("picture at the same time, lenient muxer") << false << false << qint64(0) << true << qint64(0);
  }

  void mendsTheNextPacket() {
    QFETCH(bool, sound);
    QFETCH(bool, strict);
    QFETCH(qint64, pts);
    QFETCH(bool, kept);
    QFETCH(qint64, written);
    WrittenTimes times;
    AVPacket first{};
    first.pts = first.dts = 0;
    first.duration = 1000;
    QVERIFY(engine::MendPacketTimes(first, times, strict, sound));
    AVPacket next{};
    next.pts = next.dts = pts;
    next.duration = 1000;
    QCOMPARE(engine::MendPacketTimes(next, times, strict, sound), kept);
    if (!kept) return;
    QCOMPARE(qint64(next.pts), written);
    QCOMPARE(qint64(next.dts), written);
  }
};

QTEST_GUILESS_MAIN(TestMuxTimestamps)
#include "tst_mux_timestamps.moc"
