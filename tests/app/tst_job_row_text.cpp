/*
 * Table-driven checks of the job list's text helpers: SecToDate turning a second count into a
 * clock-style time, SizeText turning a byte count into a megabyte figure under a chosen default
 * locale, and the column table's widths and captions. The size rows change the process-wide
 * default locale, so cleanup puts it back to C after each row.
 */
#include <QtTest>

#include <QLocale>

#include "joblist/JobRow.h"

class TestJobRowText : public QObject {
  Q_OBJECT

 private slots:
  // Runs after every data row of every test function; without it a de_DE row would leave its comma
  // separator in force for whatever runs next.
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  void secToDate_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("59 s") << qint64(59) << "00:00:59";
    QTest::newRow("one hour") << qint64(3600) << "01:00:00";
    // 5025 = 1 × 3600 + 23 × 60 + 45, so hours, minutes and seconds each get a nonzero two-digit
    // field.
    QTest::newRow("all fields") << qint64(5025) << "01:23:45";
    QTest::newRow("last second of a day") << qint64(86399) << "23:59:59";
    // Hours count modulo a day: 86400 shows as midnight, and 90061 = 86400 + 3661 shows as
    // 01:01:01; a negative count shows as zero.
    QTest::newRow("a day wraps") << qint64(86400) << "00:00:00";
    QTest::newRow("a day and more") << qint64(90061) << "01:01:01";
    QTest::newRow("negative") << qint64(-5) << "00:00:00";
  }
  void secToDate() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(joblist::SecToDate(seconds), text);
  }

  void sizeText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "C"
                             << "0MB";
    QTest::newRow("one MiB") << qint64(1048576) << "C"
                             << "1MB";
    QTest::newRow("one and a half") << qint64(1572864) << "C"
                                    << "1.5MB";
    // Sizes are bytes / 1048576 with at most two decimals; 131072 is 0.125 and 393216 is 0.375, so
    // the expected 0.12 and 0.38 show halves going to the even hundredth.
    QTest::newRow("12.5 hundredths go to 12") << qint64(131072) << "C"
                                              << "0.12MB";
    QTest::newRow("37.5 hundredths go to 38") << qint64(393216) << "C"
                                              << "0.38MB";
    QTest::newRow("two decimals") << qint64(123456789) << "C"
                                  << "117.74MB";
    // 1153434 / 1048576 is about 1.1000003, so the rounded 1.10 drops its trailing zero; 1059062
    // gives 1.0100 and keeps the inner zero.
    QTest::newRow("tenth without trailing zero") << qint64(1153434) << "C"
                                                 << "1.1MB";
    QTest::newRow("hundredth keeps its zero") << qint64(1059062) << "C"
                                              << "1.01MB";
    // 12345 MiB under de_DE must not gain a group separator, while 1.5 MiB takes that locale's
    // decimal comma.
    QTest::newRow("no group separator") << qint64(1048576) * 12345 << "de_DE"
                                        << "12345MB";
    QTest::newRow("locale's separator") << qint64(1572864) << "de_DE"
                                        << "1,5MB";
    QTest::newRow("a few bytes") << qint64(5) << "C"
                                 << "0MB";
  }
  void sizeText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(joblist::SizeText(bytes), text);
  }

  void columnsShownAndHidden() {
    QStringList shown;
    QList<int> hidden;
    // Seven shown captions plus the eighteen hidden columns, 5 and 8 to 24, make up every index
    // this loop visits.
    for (int c = 0; c < joblist::kJobColumnCount; ++c) {
      // The list view hides exactly the columns that start at width 0.
      QVERIFY(joblist::JobColumnWidth(c) >= 0);
      if (joblist::JobColumnWidth(c) == 0) {
        hidden << c;
      } else {
        shown << joblist::JobColumnCaption(c);
      }
    }
    QCOMPARE(shown, (QStringList{"输入文件", "视频时间", "文件大小", "输出文件", "转换进度", "当前时间", "转换大小"}));
    QList<int> expectedHidden{5};
    for (int c = 8; c <= 24; ++c) expectedHidden << c;
    QCOMPARE(hidden, expectedHidden);
    // Hidden columns still carry captions; these four are checked through their named indices.
    QCOMPARE(joblist::JobColumnCaption(joblist::kColVideoCodec), QString("视频编码"));
    QCOMPARE(joblist::JobColumnCaption(joblist::kColPresetKey), QString("视频类别"));
    QCOMPARE(joblist::JobColumnCaption(joblist::kColDisableVideo), QString("视频能否"));
    QCOMPARE(joblist::JobColumnCaption(joblist::kColNormType), QString("NormType"));
  }
};

QTEST_GUILESS_MAIN(TestJobRowText)
#include "tst_job_row_text.moc"
