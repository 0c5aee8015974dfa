// The option-list table as the program loads it: its invariants, a few presets checked
// against their published rows, and that a broken table is refused with a reason.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <functional>

#include "optionlists/OptionListTable.h"

using namespace optionlists;

namespace {

// Category codes in category-list order, with the number of presets of each.
struct CategoryFixture {
  // Category code; a preset's id is (code + 1) * 100 plus its position within the category. For
  // example, code 28 with 4 presets gives 2900 to 2903.
  int code;
  // Number of presets in the category; positions run from 0 to presets - 1.
  int presets;
};
// The counts add up to 162, which is the number of rows the table must hold. Code 1 with 13
// presets gives 200 to 212, and code 31 with 16 presets gives 3200 to 3215.
constexpr CategoryFixture kCategories[] = {{28, 4}, {30, 4},  {29, 4}, {1, 13}, {19, 12}, {10, 5},
                                           {3, 14}, {12, 11}, {4, 15}, {5, 5},  {31, 16}, {8, 10},
                                           {9, 8},  {15, 7},  {17, 7}, {18, 7}, {21, 13}, {24, 7}};

// Reads the shipped table from the same resource path the table loads. Every refusal case below is
// built from these bytes, so a missing resource aborts the whole run through qFatal instead of
// failing one case.
QByteArray ResourceJson() {
  QFile file(OptionListTable::kResourcePath);
  if (!file.open(QIODevice::ReadOnly)) qFatal("option-list resource missing");
  return file.readAll();
}

// The shipped table with one edit applied to its JSON.
QByteArray Edited(const std::function<void(QJsonObject&)>& edit) {
  // Parses the shipped table, applies one edit and serialises it again. Each broken case therefore
  // differs from a valid table by exactly that change, and the reported fault can be pinned to it.
  QJsonObject root = QJsonDocument::fromJson(ResourceJson()).object();
  edit(root);
  return QJsonDocument(root).toJson();
}

// Applies `edit` to the row of `presetId`.
std::function<void(QJsonObject&)> EditPreset(int presetId, std::function<void(QJsonObject&)> edit) {
  // Every row whose presetId matches is edited, not only the first one. A presetId that no row
  // holds leaves the table unchanged.
  return [presetId, edit](QJsonObject& root) {
    // toArray and toObject return copies. The edited row is written back into the array, and the
    // array back into root; without these write-backs the edit would be lost.
    QJsonArray presets = root.value("presets").toArray();
    for (qsizetype i = 0; i < presets.size(); ++i) {
      QJsonObject row = presets.at(i).toObject();
      if (row.value("presetId").toInt() != presetId) continue;
      edit(row);
      presets[i] = row;
    }
    root["presets"] = presets;
  };
}

// Applies `edit` to the items of value list `name`.
std::function<void(QJsonObject&)> EditList(const QString& name, std::function<void(QJsonArray&)> edit) {
  return [name, edit](QJsonObject& root) {
    // Same copy-and-write-back pattern as EditPreset, applied to the items of each list with a
    // matching name.
    QJsonArray lists = root.value("valueLists").toArray();
    for (qsizetype i = 0; i < lists.size(); ++i) {
      QJsonObject list = lists.at(i).toObject();
      if (list.value("name").toString() != name) continue;
      QJsonArray items = list.value("items").toArray();
      edit(items);
      list["items"] = items;
      lists[i] = list;
    }
    root["valueLists"] = lists;
  };
}

// Builds a cell in the two-element shape a preset row uses, the list name then the default
// position. For example, Cell("V4", 9) gives ["V4", 9].
QJsonArray Cell(const QString& list, int position) { return QJsonArray{list, position}; }

using Texts = QStringList;  // default texts in fill order

}  // namespace

class TstOptionListTable : public QObject {
  Q_OBJECT

 private:
  // Loaded once in initTestCase and only read by the other slots. The refusal tests load into
  // their own tables so that this one stays valid.
  OptionListTable table_;

 private slots:
  void initTestCase() {
    QString error;
    // A failure in initTestCase skips the remaining slots, so a load failure stops here with the
    // loader's own reason rather than letting later slots read an empty table.
    QVERIFY2(table_.loadResource(&error), qPrintable(error));
    // Beyond loading, the table's own consistency check must report nothing for the shipped data.
    QVERIFY(table_.check().isEmpty());
  }

  void keyedByEveryPresetOfTheCatalogue() {
    // Rebuilds every expected id from kCategories. For example, code 1 with 13 presets yields 200
    // to 212, and code 31 with 16 presets yields 3200 to 3215.
    QSet<int> expected;
    for (const CategoryFixture& c : kCategories)
      for (int position = 0; position < c.presets; ++position) expected.insert(position + (c.code + 1) * 100);
    const QList<int> ids = table_.presetIds();
    // The count is compared as well as the set, because a duplicated id would collapse inside the
    // QSet and pass the set comparison alone.
    QCOMPARE(ids.size(), 162);
    QCOMPARE(QSet<int>(ids.begin(), ids.end()), expected);
  }

  void audioOnlyPresetsHaveOnlyTheirAudioListsToChoose() {
    // Exactly these presets are audio-only: all of codes 1, 28, 29 and 30, plus 3215, the last of
    // code 31's 16 presets.
    QSet<int> expected;
    for (int id = 200; id <= 212; ++id) expected.insert(id);
    for (int base : {2900, 3000, 3100})
      for (int id = base; id <= base + 3; ++id) expected.insert(id);
    expected.insert(3215);

    QSet<int> audioOnly;
    for (int id : table_.presetIds()) {
      const auto entry = table_.entry(id);
      QVERIFY(entry);
      // Only presets flagged audio-only are checked here. The final set comparison then catches a
      // flag that is missing on one of them or set on any other preset.
      if (!entry->audioOnly) continue;
      audioOnly.insert(id);
      // Frame size uses its own no-video text, while video bitrate, frame rate and aspect mode
      // share "无视频". Each of these one-item lists must default to position 0.
      QCOMPARE(entry->choice(OptionParameter::FrameSize).items, QStringList{"该格式无视频"});
      for (OptionParameter p :
           {OptionParameter::VideoBitrate, OptionParameter::FrameRate, OptionParameter::AspectMode}) {
        QCOMPARE(entry->choice(p).items, QStringList{"无视频"});
        QCOMPARE(entry->choice(p).defaultPosition, 0);
      }
    }
    QCOMPARE(audioOnly, expected);
  }

  // The shared lists as published: how many lists and items each parameter has, and no
  // list longer than its parameter allows (a position must fit two digits of a row).
  void valueListsPerParameter_data() {
    QTest::addColumn<int>("parameter");
    QTest::addColumn<int>("lists");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("longest");
    QTest::newRow("frame size") << int(OptionParameter::FrameSize) << 23 << 321 << 28;
    QTest::newRow("video bitrate") << int(OptionParameter::VideoBitrate) << 19 << 191 << 15;
    QTest::newRow("frame rate") << int(OptionParameter::FrameRate) << 7 << 43 << 12;
    QTest::newRow("audio bitrate") << int(OptionParameter::AudioBitrate) << 5 << 44 << 17;
    QTest::newRow("sample rate") << int(OptionParameter::SampleRate) << 6 << 26 << 7;
    QTest::newRow("aspect mode") << int(OptionParameter::AspectMode) << 3 << 8 << 5;
  }
  void valueListsPerParameter() {
    QFETCH(int, parameter);
    QFETCH(int, lists);
    QFETCH(int, items);
    QFETCH(int, longest);
    // listCount and itemCount add up across all lists of the parameter. maxLength tracks the
    // largest single list, which must stay within the two digits a row allows for a position.
    int listCount = 0, itemCount = 0, maxLength = 0;
    for (const ValueList& list : table_.valueLists()) {
      if (int(list.parameter) != parameter) continue;
      ++listCount;
      itemCount += int(list.items.size());
      maxLength = std::max(maxLength, int(list.items.size()));
    }
    QCOMPARE(listCount, lists);
    QCOMPARE(itemCount, items);
    QCOMPARE(maxLength, longest);
  }

  void everyDefaultLiesInsideItsList() {
    for (int id : table_.presetIds()) {
      const auto entry = table_.entry(id);
      // kFillOrder visits every parameter of every preset. The failure message names both the
      // preset and the parameter key, so a bad cell can be found directly.
      for (OptionParameter p : kFillOrder) {
        const ParameterChoice& c = entry->choice(p);
        QVERIFY2(c.defaultPosition >= 0 && c.defaultPosition < c.items.size(),
                 qPrintable(QString("preset %1 %2").arg(id).arg(ParameterKey(p))));
      }
    }
  }

  // Presets checked against their published rows: the list behind each parameter and the
  // text selected after filling, in fill order.
  void presetRows_data() {
    QTest::addColumn<int>("presetId");
    QTest::addColumn<QStringList>("listNames");
    QTest::addColumn<Texts>("defaults");
    QTest::addColumn<bool>("audioOnly");
    QTest::newRow("2900 start-up") << 2900 << QStringList{"F1", "V1", "R1", "A1", "S1", "M1"}
                                   << Texts{"该格式无视频", "无视频", "无视频", "224 kbps", "48000", "无视频"} << true;
    QTest::newRow("212 narrow-band speech")
        << 212 << QStringList{"F1", "V1", "R1", "A2", "S2", "M1"}
        << Texts{"该格式无视频", "无视频", "无视频", "7.4 kbps", "8000", "无视频"} << true;
    QTest::newRow("400") << 400 << QStringList{"F7", "V4", "R3", "A3", "S3", "M2"}
                         << Texts{"320*240", "1000 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"} << false;
    QTest::newRow("408") << 408 << QStringList{"F8", "V4", "R3", "A3", "S3", "M2"}
                         << Texts{"640*480", "768 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"} << false;
    QTest::newRow("508") << 508 << QStringList{"F11", "V4", "R3", "A3", "S3", "M2"}
                         << Texts{"480*320", "768 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"} << false;
    QTest::newRow("1601") << 1601 << QStringList{"F6", "V2", "R2", "A1", "S1", "M2"}
                          << Texts{"1280*720", "1600 kbps", "29.97", "128 kbps", "48000", "保持原视频模式"} << false;
    QTest::newRow("2001") << 2001 << QStringList{"F3", "V3", "R3", "A3", "S3", "M2"}
                          << Texts{"640*480", "768 kbps", "25.00", "128 kbps", "48000", "宽屏视频16:9模式"} << false;
    QTest::newRow("2207") << 2207 << QStringList{"F16", "V19", "R7", "A5", "S2", "M3"}
                          << Texts{"176*144", "128 kbps", "12", "12 kbps", "8000", "保持原视频模式"} << false;
    QTest::newRow("2504 DVD PAL opens at NTSC rate")
        << 2504 << QStringList{"F6", "V5", "R4", "A1", "S1", "M2"}
        << Texts{"704*480", "1200 kbps", "29.97", "128 kbps", "44100", "保持原视频模式"} << false;
    QTest::newRow("3209") << 3209 << QStringList{"F16", "V19", "R7", "A4", "S6", "M2"}
                          << Texts{"176*144", "128 kbps", "12", "48 kbps", "32000", "保持原视频模式"} << false;
    QTest::newRow("3215 the audio-only smartphone preset")
        << 3215 << QStringList{"F1", "V1", "R1", "A1", "S1", "M1"}
        << Texts{"该格式无视频", "无视频", "无视频", "128 kbps", "44100", "无视频"} << true;
  }
  void presetRows() {
    QFETCH(int, presetId);
    QFETCH(QStringList, listNames);
    QFETCH(Texts, defaults);
    QFETCH(bool, audioOnly);
    const auto entry = table_.entry(presetId);
    QVERIFY(entry);
    // The entry must carry the id it was looked up by, not only be present.
    QCOMPARE(entry->presetId, presetId);
    QCOMPARE(entry->audioOnly, audioOnly);
    QStringList names, texts;
    // Names and default texts are collected in kFillOrder. The expected lists in each data row
    // must therefore follow that same order.
    for (OptionParameter p : kFillOrder) {
      names << entry->choice(p).listName;
      texts << entry->choice(p).defaultText();
    }
    QCOMPARE(names, listNames);
    QCOMPARE(texts, defaults);
  }

  void listItemsInTheirOwnOrder() {
    // 408's video bitrates, in order, with the default on "768 kbps".
    const auto p408 = table_.entry(408);
    QCOMPARE(p408->choice(OptionParameter::VideoBitrate).items,
             (QStringList{"192 kbps", "384 kbps", "600 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps",
                          "1800 kbps", "2000 kbps"}));
    // Position 3 of V4 is "768 kbps", matching the default text listed for 408 in presetRows.
    QCOMPARE(p408->choice(OptionParameter::VideoBitrate).defaultPosition, 3);

    // F4 holds "1920*1200" twice; the positions after it count both.
    const auto p3208 = table_.entry(3208);
    // Preset 3208 is used only to reach F4, the longest frame-size list with 28 items.
    const QStringList f4 = p3208->choice(OptionParameter::FrameSize).items;
    QCOMPARE(f4.size(), 28);
    // The duplicate sits at positions 24 and 25, which puts "2048*1536" at 26. A loader that
    // merged duplicates would shift every later position by one.
    QCOMPARE(f4.at(24), QString("1920*1200"));
    QCOMPARE(f4.at(25), QString("1920*1200"));
    QCOMPARE(f4.at(26), QString("2048*1536"));

    // Not sorted by value: F3 has "176*144" before "160*120".
    QCOMPARE(table_.valueList("F3")->items.mid(1, 3), (QStringList{"128*96", "176*144", "160*120"}));
    // A2 must come back exactly as stored, with every decimal item kept as written.
    QCOMPARE(table_.valueList("A2")->items, (QStringList{"4.75 kbps", "5.15 kbps", "5.9 kbps", "6.7 kbps", "7.4 kbps",
                                                         "7.95 kbps", "10.2 kbps", "12.2 kbps"}));
  }

  // A category's first preset and a later one can show the same text at different
  // positions, so no change notification tells the row about the new position. These are
  // the cases that leave a stored position stale or outside its new list.
  void sameTextAtAnotherPosition() {
    const auto p500 = table_.entry(500);
    const auto p508 = table_.entry(508);
    // Preset 500 is the first of category code 4, and 508 is a later one in the same category.
    const ParameterChoice& size500 = p500->choice(OptionParameter::FrameSize);
    const ParameterChoice& size508 = p508->choice(OptionParameter::FrameSize);
    QCOMPARE(size500.defaultText(), size508.defaultText());
    QCOMPARE(size500.defaultPosition, 7);
    QCOMPARE(size508.defaultPosition, 6);
    // Both presets select the same text, but at positions 7 and 6. Position 7 in 508's list is
    // "480*368", so keeping 500's stored position would quietly select a different size.
    QCOMPARE(size508.items.at(size500.defaultPosition), QString("480*368"));

    const auto p2000 = table_.entry(2000);
    const auto p2001 = table_.entry(2001);
    // For both audio parameters, the first preset's default position lies past the end of the
    // later preset's list.
    for (OptionParameter p : {OptionParameter::AudioBitrate, OptionParameter::SampleRate}) {
      const ParameterChoice& first = p2000->choice(p);
      const ParameterChoice& later = p2001->choice(p);
      QCOMPARE(first.defaultText(), later.defaultText());
      QVERIFY(first.defaultPosition >= later.items.size());
      // The stale position lies beyond the new list: restoring it gives the default.
      QCOMPARE(later.restorePosition(first.defaultPosition), later.defaultPosition);
    }
  }

  void restorePositionKeepsOnlyPositionsInsideTheList_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("restored");
    // 2001's audio bitrates: A3, five items, default 2.
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("last") << 4 << 4;
    // Any stored position outside 0 to 4 falls back to A3's default of 2. In-range positions come
    // back unchanged.
    QTest::newRow("one past the end") << 5 << 2;
    QTest::newRow("far beyond") << 99 << 2;
    QTest::newRow("negative") << -1 << 2;
  }
  void restorePositionKeepsOnlyPositionsInsideTheList() {
    QFETCH(int, stored);
    QFETCH(int, restored);
    QCOMPARE(table_.entry(2001)->choice(OptionParameter::AudioBitrate).restorePosition(stored), restored);
  }

  void noEntryForAKeyOutsideTheTable() {
    // No preset selected in a category gives CategoryCode * 100 + 99.
    QVERIFY(!table_.entry(2899));
    QVERIFY(!table_.entry(199));
    QVERIFY(!table_.entry(0));
    QVERIFY(!table_.entry(-1));
    // contains must agree with entry for a key that no row holds.
    QVERIFY(!table_.contains(2999));
  }

  void brokenTableIsRefused_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fault");
    // Truncated input that fails to parse at all.
    QTest::newRow("not JSON") << QByteArray("{\"valueLists\": [") << "not valid JSON";
    // With the presets key removed, the message must name that key.
    QTest::newRow("no presets array") << Edited([](QJsonObject& root) { root.remove("presets"); }) << "\"presets\"";
    // A cell holding only the list name, with no position after it.
    QTest::newRow("cell without position")
        << Edited(EditPreset(408, [](QJsonObject& row) { row["videoBitrate"] = QJsonArray{"V4"}; }))
        << "preset 408: videoBitrate needs";
    // V4 holds nine items at positions 0 to 8, so 9 is one past the end.
    QTest::newRow("default past the end")
        << Edited(EditPreset(408, [](QJsonObject& row) { row["videoBitrate"] = Cell("V4", 9); }))
        << "preset 408: default 9 lies outside V4";
    QTest::newRow("negative default") << Edited(EditPreset(2001, [](QJsonObject& row) {
      row["aspectMode"] = Cell("M2", -1);
    })) << "preset 2001: default -1 lies outside M2";
    QTest::newRow("unknown list") << Edited(EditPreset(400, [](QJsonObject& row) { row["frameRate"] = Cell("R9", 0); }))
                                  << "preset 400: frameRate names the unknown list R9";
    // A3 exists, but it belongs to audio bitrate, so using it for sample rate must be refused.
    QTest::newRow("list of another parameter")
        << Edited(EditPreset(400, [](QJsonObject& row) { row["sampleRate"] = Cell("A3", 2); }))
        << "preset 400: sampleRate names A3, a list of audioBitrate";
    // The audio-only flag is checked against the lists a row names, in both directions: cleared on
    // an audio-only row, and set on a row with picture lists.
    QTest::newRow("audio-only flag missing")
        << Edited(EditPreset(2900, [](QJsonObject& row) { row["audioOnly"] = false; }))
        << "preset 2900: the audio-only flag disagrees";
    QTest::newRow("video preset flagged audio-only")
        << Edited(EditPreset(400, [](QJsonObject& row) { row["audioOnly"] = true; }))
        << "preset 400: the audio-only flag disagrees";
    QTest::newRow("audio-only preset with a picture list")
        << Edited(EditPreset(2900, [](QJsonObject& row) { row["videoBitrate"] = Cell("V4", 0); }))
        << "preset 2900: an audio-only preset needs V1, R1 and M1";
    QTest::newRow("video preset with a no-video list")
        << Edited(EditPreset(400, [](QJsonObject& row) { row["aspectMode"] = Cell("M1", 0); }))
        << "preset 400: a preset with picture names a no-video list";
    // Dropping the last row leaves 161 rows, which fails the count before any per-row check.
    QTest::newRow("a row missing") << Edited([](QJsonObject& root) {
      QJsonArray presets = root.value("presets").toArray();
      presets.removeLast();
      root["presets"] = presets;
    }) << "161 preset rows, not 162";
    // Renumbering 2901 to 2900 both duplicates 2900 and leaves 2901 without a row. The expected
    // message reports the duplicate.
    QTest::newRow("a preset twice") << Edited(EditPreset(2901, [](QJsonObject& row) { row["presetId"] = 2900; }))
                                    << "preset 2900 has two rows";
    // F4 already holds 28 items, so one more makes 29.
    QTest::newRow("list too long for two digits")
        << Edited(EditList("F4", [](QJsonArray& items) { items.append("3840*2160"); }))
        << "value list F4 holds 29 items, not 1 to 28";
    QTest::newRow("empty list") << Edited(EditList("S2", [](QJsonArray& items) { items = {}; }))
                                << "value list S2 holds 0 items";
    // These cases each change one item so that it no longer parses as its parameter's value: a
    // missing blank, a decimal comma, "x" instead of "*", and an unknown aspect text.
    QTest::newRow("bitrate without its blank")
        << Edited(EditList("V4", [](QJsonArray& items) { items[3] = "768kbps"; }))
        << "value list V4 has the unreadable item \"768kbps\"";
    QTest::newRow("decimal comma") << Edited(EditList("A2", [](QJsonArray& items) { items[0] = "4,75 kbps"; }))
                                   << "value list A2 has the unreadable item \"4,75 kbps\"";
    QTest::newRow("frame size with an x") << Edited(EditList("F7", [](QJsonArray& items) { items[3] = "320x240"; }))
                                          << "value list F7 has the unreadable item \"320x240\"";
    QTest::newRow("unknown aspect text") << Edited(EditList("M2", [](QJsonArray& items) { items[1] = "4:3"; }))
                                         << "value list M2 has the unreadable item \"4:3\"";
    // A no-video list may hold only its single no-video item.
    QTest::newRow("no-video list with a choice")
        << Edited(EditList("V1", [](QJsonArray& items) { items.append("768 kbps"); }))
        << "value list V1 must hold \"无视频\" alone";
  }
  void brokenTableIsRefused() {
    QFETCH(QByteArray, json);
    QFETCH(QString, fault);
    OptionListTable table;
    QString error;
    QVERIFY(!table.loadFromJson(json, &error));
    // The fault text only has to appear somewhere in the error, so the message is free to carry
    // more context around it.
    QVERIFY2(error.contains(fault), qPrintable(error));
    // A refused load must leave the table holding nothing, so no lookup can succeed.
    QVERIFY(table.isEmpty());
    QVERIFY(!table.entry(2900));
  }

  void reloadingRefusedTableLeavesNothingBehind() {
    OptionListTable table;
    // The first load succeeds. The refused reload that follows must clear that earlier content
    // rather than keep it.
    QVERIFY(table.loadFromJson(ResourceJson()));
    QVERIFY(
        !table.loadFromJson(Edited(EditPreset(408, [](QJsonObject& row) { row["videoBitrate"] = Cell("V4", 9); }))));
    QVERIFY(table.isEmpty());
    QVERIFY(table.valueLists().isEmpty());
  }

  void missingFileNamesThePath() {
    OptionListTable table;
    QString error;
    // The path uses the ":/" resource prefix, and the error must name the file that was asked for.
    QVERIFY(!table.loadFromFile(":/data/presets/no_such_table.json", &error));
    QVERIFY2(error.contains("no_such_table.json"), qPrintable(error));
  }
};

QTEST_GUILESS_MAIN(TstOptionListTable)
#include "tst_option_list_table.moc"
