// Refilling the six parameter lists for a preset, against lists that behave like the
// window's: a selection notifies only when the shown text changes, clearing keeps the text.
#include <QtTest>

#include "optionlists/ParameterListFiller.h"

using namespace optionlists;

namespace {

// Six lists that keep items, shown text, position and enabled state, and log what the fill
// does to them. A change notification runs `onChange` like the window's handler would.
class FakeLists : public ParameterListControls {
 public:
  struct List {
    QStringList items;
    QString shown;
    int position = -1;
    bool enabled = true;
  };
  std::array<List, kParameterCount> lists;
  QStringList log;      // "clear frameSize", "enable frameSize", "fill ...", "select ... 3", "disable ..."
  QStringList changes;  // parameters whose change notification ran, in order
  std::function<void(OptionParameter)> onChange;

  List& at(OptionParameter p) { return lists[IndexOf(p)]; }

  void clearItems(OptionParameter p) override {
    log << "clear " + ParameterKey(p);
    at(p).items.clear();
    at(p).position = -1;
  }
  void setListEnabled(OptionParameter p, bool enabled) override {
    log << (enabled ? "enable " : "disable ") + ParameterKey(p);
    at(p).enabled = enabled;
  }
  void appendItems(OptionParameter p, const QStringList& items) override {
    log << "fill " + ParameterKey(p);
    at(p).items += items;
  }
  void selectItem(OptionParameter p, int position) override {
    log << QString("select %1 %2").arg(ParameterKey(p)).arg(position);
    List& list = at(p);
    if (position < 0 || position >= list.items.size()) return;
    list.position = position;
    if (list.items.at(position) == list.shown) return;
    list.shown = list.items.at(position);
    changes << ParameterKey(p);
    if (onChange) onChange(p);
  }

  QStringList shownTexts() {
    QStringList texts;
    for (OptionParameter p : kFillOrder) texts << at(p).shown;
    return texts;
  }
  QStringList disabled() {
    QStringList keys;
    for (OptionParameter p : kFillOrder)
      if (!at(p).enabled) keys << ParameterKey(p);
    return keys;
  }
  std::array<QString, kParameterCount> textsByIndex() {
    std::array<QString, kParameterCount> texts;
    for (std::size_t i = 0; i < kParameterCount; ++i) texts[i] = lists[i].shown;
    return texts;
  }
  OptionPositions positions() {
    OptionPositions result{};
    for (std::size_t i = 0; i < kParameterCount; ++i) result[i] = lists[i].position;
    return result;
  }
};

const QStringList kAllKeys = {"frameSize", "videoBitrate", "frameRate", "audioBitrate", "sampleRate", "aspectMode"};
const QStringList kPictureKeys = {"frameSize", "videoBitrate", "frameRate", "aspectMode"};

}  // namespace

class TstParameterListFiller : public QObject {
  Q_OBJECT

 private:
  OptionListTable table_;

 private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(table_.loadResource(&error), qPrintable(error));
  }

  // Start-up: the lists are empty and show nothing, so every handler runs, in fill order.
  void startUpShowsTheFirstWmaPreset() {
    FakeLists lists;
    QVERIFY(FillParameterLists(lists, table_, 2900));
    const QStringList expected = {
        "clear frameSize",     "clear videoBitrate",   "clear audioBitrate", "clear aspectMode",
        "clear frameRate",     "clear sampleRate",     "enable frameSize",   "enable videoBitrate",
        "enable audioBitrate", "enable aspectMode",    "enable frameRate",   "enable sampleRate",
        "fill frameSize",      "select frameSize 0",   "fill videoBitrate",  "select videoBitrate 0",
        "fill frameRate",      "select frameRate 0",   "fill audioBitrate",  "select audioBitrate 14",
        "fill sampleRate",     "select sampleRate 5",  "fill aspectMode",    "select aspectMode 0",
        "disable frameSize",   "disable videoBitrate", "disable aspectMode", "disable frameRate"};
    QCOMPARE(lists.log, expected);
    QCOMPARE(lists.changes, kAllKeys);
    QCOMPARE(lists.shownTexts(), (QStringList{"该格式无视频", "无视频", "无视频", "224 kbps", "48000", "无视频"}));
  }

  // The frame-size handler runs while the other lists are still empty.
  void eachListIsCompleteWhenItsHandlerRuns() {
    FakeLists lists;
    QStringList itemCountsSeen;
    lists.onChange = [&lists, &itemCountsSeen](OptionParameter p) {
      QStringList counts;
      for (OptionParameter q : kFillOrder) counts << QString::number(lists.at(q).items.size());
      itemCountsSeen << ParameterKey(p) + ":" + counts.join(',');
    };
    FillParameterLists(lists, table_, 408);
    QCOMPARE(itemCountsSeen.first(), QString("frameSize:12,0,0,0,0,0"));
    QCOMPARE(itemCountsSeen.last(), QString("aspectMode:12,9,10,5,4,5"));
  }

  // One preset after another: which handlers run, what is shown, what is disabled.
  void presetAfterPreset_data() {
    QTest::addColumn<int>("before");  // 0: nothing filled yet
    QTest::addColumn<bool>("runDisabledAll");
    QTest::addColumn<int>("presetId");  // -1: no preset chosen
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("audio-only then video")
        << 2900 << false << 400 << QStringList{"frameSize", "videoBitrate", "frameRate", "audioBitrate", "aspectMode"}
        << QStringList{"320*240", "1000 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"} << QStringList{};
    QTest::newRow("video then audio-only")
        << 400 << false << 3000 << QStringList{"frameSize", "videoBitrate", "frameRate", "audioBitrate", "aspectMode"}
        << QStringList{"该格式无视频", "无视频", "无视频", "192 kbps", "48000", "无视频"} << kPictureKeys;
    QTest::newRow("same default texts, no handler")
        << 1600 << false << 1800 << QStringList{}
        << QStringList{"保持原分辨率", "816 kbps", "25.00", "128 kbps", "44100", "保持原视频模式"} << QStringList{};
    QTest::newRow("same preset again, no handler")
        << 2900 << false << 2900 << QStringList{}
        << QStringList{"该格式无视频", "无视频", "无视频", "224 kbps", "48000", "无视频"} << kPictureKeys;
    QTest::newRow("during a run, video preset")
        << 400 << true << 408 << QStringList{"frameSize", "videoBitrate"}
        << QStringList{"640*480", "768 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"} << QStringList{};
    QTest::newRow("during a run, audio-only preset")
        << 2900 << true << 2901 << QStringList{"audioBitrate", "sampleRate"}
        << QStringList{"该格式无视频", "无视频", "无视频", "112 kbps", "22050", "无视频"} << kPictureKeys;
    QTest::newRow("no preset chosen") << 400 << true << -1 << QStringList{}
                                      << QStringList{"320*240",  "1000 kbps", "25.00",
                                                     "128 kbps", "48000",     "保持原视频模式"}
                                      << QStringList{};
    QTest::newRow("id without an entry") << 2900 << false << 2899 << QStringList{}
                                         << QStringList{"该格式无视频", "无视频", "无视频",
                                                        "224 kbps",     "48000",  "无视频"}
                                         << QStringList{};
  }
  void presetAfterPreset() {
    QFETCH(int, before);
    QFETCH(bool, runDisabledAll);
    QFETCH(int, presetId);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, disabled);
    FakeLists lists;
    if (before) FillParameterLists(lists, table_, before);
    if (runDisabledAll)
      for (OptionParameter p : kFillOrder) lists.setListEnabled(p, false);
    lists.changes.clear();

    const bool applied = FillParameterLists(lists, table_, presetId < 0 ? std::nullopt : std::optional<int>(presetId));
    QCOMPARE(applied, table_.contains(presetId));
    QCOMPARE(lists.changes, changes);
    QCOMPARE(lists.shownTexts(), shown);  // without an entry the lists keep their old texts
    QCOMPARE(lists.disabled(), disabled);
    if (!applied)
      for (OptionParameter p : kFillOrder) QVERIFY(lists.at(p).items.isEmpty());
  }

  void itemsOfTheChosenPreset() {
    FakeLists lists;
    FillParameterLists(lists, table_, 2900);
    FillParameterLists(lists, table_, 408);
    QCOMPARE(lists.at(OptionParameter::VideoBitrate).items,
             (QStringList{"192 kbps", "384 kbps", "600 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps",
                          "1800 kbps", "2000 kbps"}));
    QCOMPARE(lists.at(OptionParameter::VideoBitrate).position, 3);
  }

  // A row whose pairs are written only by change notifications goes stale when a later
  // preset shows the same text at another position; cells written from the lists do not.
  void rowCellsFollowTheListsNotTheNotifications_data() {
    QTest::addColumn<int>("firstPreset");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("notifiedPairs");
    QTest::addColumn<QString>("listPairs");
    QTest::addColumn<QStringList>("restoredFromNotified");
    // 500 selects "480*320" at 7, 508 the same text at 6; F11's item 7 is "480*368".
    QTest::newRow("508 after 500") << 500 << 508 << "070302000703"
                                   << "060302000703" << QStringList{"480*368",  "768 kbps", "25.00",
                                                                    "128 kbps", "48000",    "保持原视频模式"};
    // 2000's audio lists sit at 10 and 5; 2001's A3 and S3 are shorter and show the same texts.
    QTest::newRow("2001 after 2000") << 2000 << 2001 << "120310020705"
                                     << "120302020703" << QStringList{"640*480",  "768 kbps", "25.00",
                                                                      "128 kbps", "48000",    "宽屏视频16:9模式"};
  }
  void rowCellsFollowTheListsNotTheNotifications() {
    QFETCH(int, firstPreset);
    QFETCH(int, preset);
    QFETCH(QString, notifiedPairs);
    QFETCH(QString, listPairs);
    QFETCH(QStringList, restoredFromNotified);

    FakeLists lists;
    QString row = "000000000000";
    lists.onChange = [&](OptionParameter p) { row = WithPair(row, p, lists.at(p).position); };
    FillParameterLists(lists, table_, firstPreset);
    FillParameterLists(lists, table_, preset);
    QCOMPARE(row, notifiedPairs);

    const auto cells = CellsFromLists(lists.textsByIndex(), lists.positions(), {});
    QCOMPARE(cells.optionIndexString, listPairs);

    // Restoring the pairs written from the lists gives back exactly what was shown.
    const auto entry = table_.entry(preset);
    const OptionPositions fromLists = RestorePositions(*entry, *DecodeOptionIndexString(listPairs));
    QCOMPARE(fromLists, lists.positions());
    // The stale pairs: in range they select another item, beyond the list the default.
    const OptionPositions fromNotified = RestorePositions(*entry, *DecodeOptionIndexString(notifiedPairs));
    QStringList restored;
    for (OptionParameter p : kFillOrder) restored << entry->choice(p).items.at(fromNotified[IndexOf(p)]);
    QCOMPARE(restored, restoredFromNotified);
  }

  void rowColumnsFromTheShownTexts() {
    FakeLists lists;
    FillParameterLists(lists, table_, 212);
    std::array<QString, kParameterCount> before;
    before.fill("untouched");
    const auto cells = CellsFromLists(lists.textsByIndex(), lists.positions(), before);
    QCOMPARE(cells.optionIndexString, QString("000004000000"));
    QCOMPARE(cells.columns[IndexOf(OptionParameter::FrameSize)], QString());
    QCOMPARE(cells.columns[IndexOf(OptionParameter::VideoBitrate)], QString("-1000"));
    QCOMPARE(cells.columns[IndexOf(OptionParameter::FrameRate)], QString());
    QCOMPARE(cells.columns[IndexOf(OptionParameter::AudioBitrate)], QString("7400"));
    QCOMPARE(cells.columns[IndexOf(OptionParameter::SampleRate)], QString("8000"));
    QCOMPARE(cells.columns[IndexOf(OptionParameter::AspectMode)], QString());

    // A text that gives no value leaves the row's column as it was.
    auto texts = lists.textsByIndex();
    texts[IndexOf(OptionParameter::AspectMode)] = "odd";
    QCOMPARE(CellsFromLists(texts, lists.positions(), before).columns[IndexOf(OptionParameter::AspectMode)],
             QString("untouched"));
  }
};

QTEST_GUILESS_MAIN(TstParameterListFiller)
#include "tst_parameter_list_filler.moc"
