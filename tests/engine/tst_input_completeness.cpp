// The judgement of a cut-short input from the times read and the lengths stated.
#include <QtTest>

#include <optional>
#include <vector>

#include "engine/media/InputCompleteness.h"

using engine::EarlyEnd;
using engine::StreamExtent;

namespace {
// A second counted in microseconds, the unit every time and length below uses.
constexpr int64_t kSecond = 1000000;
}

// Registers the extent types so QTest can hold them in data columns and QFETCH can read them back.
Q_DECLARE_METATYPE(std::vector<StreamExtent>)
Q_DECLARE_METATYPE(StreamExtent)

class TestInputCompleteness : public QObject {
  Q_OBJECT

 private slots:
  void findEarlyEnd_data() {
    QTest::addColumn<std::vector<StreamExtent>>("converted");
    QTest::addColumn<StreamExtent>("wholeFile");
    QTest::addColumn<qint64>("read");  // -1: complete
    QTest::addColumn<qint64>("expected");
    // Each extent pairs the time read with the length stated; this one is a whole 20 s file read
    // to its end.
    const StreamExtent file20{20 * kSecond, 20 * kSecond};
    QTest::newRow("read to the stated end")
        << std::vector<StreamExtent>{{20 * kSecond, 20 * kSecond}} << file20 << qint64(-1) << qint64(0);
    // 40 ms short of the stated 20 s, as when the last frame's own length is not counted, still
    // counts as complete.
    QTest::newRow("last frame without a duration")
        << std::vector<StreamExtent>{{19'960'000, 20 * kSecond}} << file20 << qint64(-1) << qint64(0);
    // Here 4 s are missing from 100 s, a twentieth, and no early end is reported.
    QTest::newRow("a twentieth short of a long file is within")
        << std::vector<StreamExtent>{{96 * kSecond, 100 * kSecond}} << StreamExtent{96 * kSecond, 100 * kSecond}
        << qint64(-1) << qint64(0);
    QTest::newRow("half of it read") << std::vector<StreamExtent>{{10 * kSecond, 20 * kSecond}} << file20
                                     << qint64(10 * kSecond) << qint64(20 * kSecond);
    // On a 2 s file a 0.6 s shortfall is reported, although the long file above hid a far larger
    // one.
    QTest::newRow("short file, more than half a second short")
        << std::vector<StreamExtent>{{1'400'000, 2 * kSecond}} << StreamExtent{1'400'000, 2 * kSecond}
        << qint64(1'400'000) << qint64(2 * kSecond);
    QTest::newRow("nothing read") << std::vector<StreamExtent>{{0, 11 * kSecond}} << StreamExtent{0, 11 * kSecond}
                                  << qint64(0) << qint64(11 * kSecond);
    // Sound states no end and stops at 6 s of a 12 s file whose picture was read to its end.
    QTest::newRow("stream without its own end, file read to its end")
        << std::vector<StreamExtent>{{6 * kSecond, 0}} << StreamExtent{12 * kSecond, 12 * kSecond} << qint64(-1)
        << qint64(0);
    // With no end of its own, the stream falls back to the whole file's stated 12 s, so a read of
    // 3 s is reported against 12 s.
    QTest::newRow("stream without its own end, file cut")
        << std::vector<StreamExtent>{{3 * kSecond, 0}} << StreamExtent{3 * kSecond, 12 * kSecond} << qint64(3 * kSecond)
        << qint64(12 * kSecond);
    // When neither the stream nor the file states a length there is nothing to measure against, so
    // no early end is found.
    QTest::newRow("nothing stated anywhere")
        << std::vector<StreamExtent>{{3 * kSecond, 0}} << StreamExtent{3 * kSecond, 0} << qint64(-1) << qint64(0);
    // The shorter stream of a file is judged by its own end, not by the longer one's.
    QTest::newRow("picture complete, sound cut")
        << std::vector<StreamExtent>{{12 * kSecond, 12 * kSecond}, {2 * kSecond, 6 * kSecond}}
        << StreamExtent{12 * kSecond, 12 * kSecond} << qint64(2 * kSecond) << qint64(6 * kSecond);
    // The shortfalls are 7 s and 4 s; the 7 s one is reported, with its own read and expected
    // times.
    QTest::newRow("the larger of two shortfalls")
        << std::vector<StreamExtent>{{5 * kSecond, 12 * kSecond}, {2 * kSecond, 6 * kSecond}}
        << StreamExtent{5 * kSecond, 12 * kSecond} << qint64(5 * kSecond) << qint64(12 * kSecond);
  }

  void findEarlyEnd() {
    QFETCH(std::vector<StreamExtent>, converted);
    QFETCH(StreamExtent, wholeFile);
    QFETCH(qint64, read);
    QFETCH(qint64, expected);
    const std::optional<EarlyEnd> early = engine::FindEarlyEnd(converted, wholeFile);
    // An early end must be found exactly when the row gives a read time, so rows with -1 expect
    // none.
    QCOMPARE(early.has_value(), read >= 0);
    if (early) {
      QCOMPARE(qint64(early->read), read);
      QCOMPARE(qint64(early->expected), expected);
    }
  }
};

QTEST_GUILESS_MAIN(TestInputCompleteness)
#include "tst_input_completeness.moc"
