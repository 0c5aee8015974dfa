/*
 * Checks the preset catalogue and the output-settings table loaded by presets::LoadPresetTables
 * against values written into the tests. initTestCase loads both tables once into tables_, and the
 * data-driven slots read them from there. The refusal tests work on the raw JSON resources
 * instead: each one changes the JSON through a JsonEdit callback, re-serialises it with Bytes, and
 * passes it to a FromJson parser or to CheckPresetTables. Each such test expects an error message
 * containing a given fragment. Audio, Video and Disc build expected OutputSettings values, and
 * Describe flattens them into one string for comparison.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include "presets/JsonFields.h"
#include "presets/PresetTables.h"
#include "presets/PresetTitleExtension.h"

using presets::OutputSettings;

using JsonEdit = std::function<void(QJsonObject&)>;
// These declarations let JsonEdit callbacks and OutputSettings values be added as QTest data
// columns and read back with QFETCH.
Q_DECLARE_METATYPE(JsonEdit)
Q_DECLARE_METATYPE(presets::OutputSettings)

namespace {

// If ReadWhole yields nothing, value_or passes an empty QByteArray. fromJson turns that into a
// null document, and object() returns an empty object, so the later checks fail with a message
// instead of the test crashing.
QJsonObject ResourceObject(const char* path) {
  return QJsonDocument::fromJson(presets::json::ReadWhole(path).value_or(QByteArray())).object();
}

// Re-serialising the edited object sends it through the same FromJson path that the resource file
// takes.
QByteArray Bytes(const QJsonObject& o) { return QJsonDocument(o).toJson(); }

// One line per entry, so that a failed comparison names the field that differs.
QString Describe(const OutputSettings& e) {
  // The seven-string arg call fills %1 to %7 in one pass. The two integer arg calls then fill the
  // lowest remaining markers, %8 and %9, and the ch line is a second literal so that no marker
  // reaches %10.
  return QStringLiteral("ext=%1 fileExt=%2 video=%3 audio=%4 tag=%5 size=%6 rate=%7 vbit=%8 abit=%9 ")
             .arg(e.ext, e.fileExt, e.video, e.audio, e.tag, e.size, e.rate)
             .arg(e.vbit)
             .arg(e.abit) +
         QStringLiteral("ch=%1 sr=%2 aspect=%3 target=%4 norm=%5 noVideo=%6 vol=%7")
             .arg(e.ch, e.sr, e.aspect, e.target, e.norm, e.noVideo ? "true" : "false", e.vol);
}

// ext and fileExt get the same value and noVideo is set. Fields not passed stay at their
// OutputSettings defaults.
OutputSettings Audio(const char* ext, const char* audio, int abit, const char* ch, const char* sr) {
  OutputSettings e;
  e.ext = e.fileExt = ext;
  e.audio = audio;
  e.abit = abit;
  e.ch = ch;
  e.sr = sr;
  e.noVideo = true;
  return e;
}

// ch is always "2" here, so a mono entry such as 2207 must change ch after the call.
OutputSettings Video(const char* ext, const char* video, const char* audio, const char* size, const char* rate,
                     int vbit, int abit, const char* sr) {
  OutputSettings e;
  e.ext = e.fileExt = ext;
  e.video = video;
  e.audio = audio;
  e.size = size;
  e.rate = rate;
  e.vbit = vbit;
  e.abit = abit;
  e.ch = "2";
  e.sr = sr;
  return e;
}

// Only ext, target and norm are given, and both bitrates are -1000. This matches the rule that
// groupsShareTheirValues checks for every disc entry.
OutputSettings Disc(const char* ext, const char* target, const char* norm) {
  OutputSettings e;
  e.ext = ext;
  e.vbit = e.abit = -1000;
  e.target = target;
  e.norm = norm;
  return e;
}

// Applies an edit to one category of a catalogue document.
void EditCategory(QJsonObject& root, int position, const JsonEdit& edit) {
  // toArray and toObject return copies, so each level is written back in turn. Without the last
  // two assignments the edit would be lost.
  QJsonArray all = root["categories"].toArray();
  QJsonObject category = all[position].toObject();
  edit(category);
  all[position] = category;
  root["categories"] = all;
}

// Applies an edit to one preset of a catalogue document.
void EditPreset(QJsonObject& root, int position, int index, const JsonEdit& edit) {
  // Nests inside EditCategory, so the preset is written back into its list and the list into its
  // category before EditCategory stores the category in the root.
  EditCategory(root, position, [&](QJsonObject& category) {
    QJsonArray list = category["presets"].toArray();
    QJsonObject preset = list[index].toObject();
    edit(preset);
    list[index] = preset;
    category["presets"] = list;
  });
}

}  // namespace

class TestPresetTables : public QObject {
  Q_OBJECT

 private:
  // Filled once by initTestCase and only read afterwards. The disagreement tests use its catalogue
  // as the fixed side of CheckPresetTables.
  presets::PresetTables tables_;

 private slots:
  // Runs before every other slot. If loading fails, QVERIFY2 aborts the whole test case and shows
  // the loader's error text.
  void initTestCase() {
    QString error;
    auto loaded = presets::LoadPresetTables(&error);
    QVERIFY2(loaded, qPrintable(error));
    tables_ = std::move(*loaded);
  }

  // Rows are listed in catalogue order, and a row's index is its position. Codes do not follow
  // position: the first category has code 28.
  void categoryListInOrder_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("presets");
    const struct {
      const char* caption;
      int code, presets;
    } rows[] = {{"WMA音频", 28, 4},      {"WAV音频", 30, 4}, {"MP3音频", 29, 4},   {"常用音频", 1, 13},
                {"Android视频", 19, 12}, {"MP4视频", 10, 5}, {"iPod视频", 3, 14},  {"iPad视频", 12, 11},
                {"iPhone视频", 4, 15},   {"PSP视频", 5, 5},  {"智能手机", 31, 16}, {"XboX视频", 8, 10},
                {"PMP视频", 9, 8},       {"AVI视频", 15, 7}, {"WMV视频", 17, 7},   {"ASF视频", 18, 7},
                {"MTS视频", 21, 13},     {"VCD视频", 24, 7}};
    int position = 0;
    for (const auto& r : rows) {
      QTest::addRow("%d %s", position, r.caption) << position << QString::fromUtf8(r.caption) << r.code << r.presets;
      ++position;
    }
  }
  // Example: position 0 has code 28 and 4 presets, so its ids are 2900 to 2903 and presetIdAt(0,
  // 4) must give -1.
  void categoryListInOrder() {
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(int, code);
    QFETCH(int, presets);
    const auto& catalogue = tables_.catalogue;
    QCOMPARE(catalogue.categories().size(), 18);
    const presets::PresetCategory* category = catalogue.categoryAt(position);
    QVERIFY(category);
    QCOMPARE(category->caption, caption);
    QCOMPARE(catalogue.categoryCodeAt(position), code);
    QCOMPARE(category->presets.size(), presets);
    // The ids of a category run on from (code + 1) * 100 without gaps, and each has its settings.
    for (int i = 0; i < presets; ++i) {
      const int id = (code + 1) * 100 + i;
      QCOMPARE(catalogue.presetIdAt(position, i), id);
      // preset(id) is compared by address, so it must return a pointer to the very entry held in
      // the category's presets list.
      QCOMPARE(catalogue.preset(id), &category->presets[i]);
      QVERIFY2(tables_.outputSettings.find(id), qPrintable(QString::number(id)));
    }
    // An index one past the last preset of the category yields -1 rather than an id.
    QCOMPARE(catalogue.presetIdAt(position, presets), -1);
  }

  void tablesAreKeyedAlike() {
    // The 18 category counts from categoryListInOrder_data add up to 162, and the settings table
    // must hold the same number of entries.
    QCOMPARE(tables_.catalogue.presetCount(), 162);
    QCOMPARE(tables_.outputSettings.size(), 162);
    // An empty string from CheckPresetTables means the two tables agree.
    QCOMPARE(presets::CheckPresetTables(tables_.catalogue, tables_.outputSettings), QString());
    // Positions just outside 0 to 17 give -1 on both sides.
    QCOMPARE(tables_.catalogue.categoryCodeAt(-1), -1);
    QCOMPARE(tables_.catalogue.categoryCodeAt(18), -1);
    // 2904 would be the fifth id of code 28, which has only four presets, so neither table may
    // hold it.
    QVERIFY(!tables_.catalogue.preset(2904));
    QVERIFY(!tables_.outputSettings.find(2904));
  }

  // The values whole groups share, as the table's notes state them; an extraction slip shows here.
  void groupsShareTheirValues() {
    // Ids are collected per group and compared with fixed sets after the loop, so both a missing
    // member and an extra member fail.
    QSet<int> audioOnly, disc, x264, mono, extensions;
    QSet<QString> names;
    for (int id : tables_.outputSettings.presetIds()) {
      const OutputSettings& e = *tables_.outputSettings.find(id);
      QCOMPARE(e.vol, QString("256"));
      names.insert(e.ext);
      if (e.noVideo) {
        audioOnly.insert(id);
        QVERIFY(e.video.isEmpty() && e.tag.isEmpty() && e.size.isEmpty() && e.rate.isEmpty());
        QCOMPARE(e.vbit, -1);
      }
      if (!e.target.isEmpty()) {
        disc.insert(id);
        QVERIFY(e.fileExt.isEmpty() && e.video.isEmpty() && e.audio.isEmpty() && e.sr.isEmpty());
        QCOMPARE(e.vbit, -1000);
        QCOMPARE(e.abit, -1000);
      } else if (id != 206) {
        QCOMPARE(e.fileExt, e.ext);
      }
      // Video entries other than disc targets must have a video bitrate between 128000 and 2000000
      // inclusive. The failure message carries the id.
      if (!e.noVideo && e.target.isEmpty())
        QVERIFY2(e.vbit >= 128000 && e.vbit <= 2000000, qPrintable(QString::number(id)));
      if (e.video == "libx264") x264.insert(id);
      if (e.ch == "1") mono.insert(id);
    }
    // The expected audio-only ids are 3215, the four ids of each of codes 28, 29 and 30, and all
    // 13 ids of code 1 (200 to 212). That makes 26 in all.
    QSet<int> expectedAudio{3215};
    for (int first : {2900, 3000, 3100})
      for (int i = 0; i < 4; ++i) expectedAudio.insert(first + i);
    for (int id = 200; id <= 212; ++id) expectedAudio.insert(id);
    QCOMPARE(audioOnly, expectedAudio);
    // 2500 to 2506 are all seven presets of code 24, and 2210 to 2212 are the last three of code
    // 21's thirteen.
    QCOMPARE(disc, (QSet<int>{2210, 2211, 2212, 2500, 2501, 2502, 2503, 2504, 2505, 2506}));
    QCOMPARE(x264, (QSet<int>{400,  405,  409,  503,  504,  506,  601,  602,  604,  900,  1004,
                              1102, 1103, 1104, 1301, 1303, 1306, 1601, 2004, 2201, 3200, 3203}));
    QCOMPARE(mono, (QSet<int>{212, 2207}));
    // 22 distinct ext values occur across the whole table.
    QCOMPARE(names.size(), 22);
  }

  // Each row is named after its id. Expected values come from the helpers, with fields they do not
  // set changed afterwards.
  void entryValues_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<OutputSettings>("expected");
    QTest::newRow("2900 first preset") << 2900 << Audio(".wma", "wmav2", 128000, "2", "48000");
    OutputSettings ra = Audio(".ra", "", 128000, "2", "48000");
    ra.fileExt = ".rm";
    QTest::newRow("206 names .ra, stores .rm") << 206 << ra;
    QTest::newRow("212 amr mono") << 212 << Audio(".amr", "libopencore_amrnb", 7400, "1", "8000");
    QTest::newRow("3215 audio among phones") << 3215 << Audio(".mp3", "libmp3lame", 128000, "2", "48000");
    QTest::newRow("2504 dvd pal") << 2504 << Disc(".mpg", "dvd", "PAL");
    QTest::newRow("2506 vob") << 2506 << Disc(".vob", "dvd", "PAL");
    QTest::newRow("2501 vcd ntsc") << 2501 << Disc(".mpg", "vcd", "NTSC");
    // Video arguments run ext, video, audio, size, rate, vbit, abit, sr.
    QTest::newRow("3209 3gp h263") << 3209 << Video(".3gp", "h263", "libfaac", "176*144", "12", 128000, 48000, "32000");
    OutputSettings mts3gp = Video(".3gp", "mpeg4", "libfaac", "176*144", "12", 128000, 12000, "8000");
    mts3gp.ch = "1";
    mts3gp.aspect = "4:3";
    QTest::newRow("2207 3gp mono 4:3") << 2207 << mts3gp;
    QTest::newRow("408 bitrate 768 kbps")
        << 408 << Video(".mp4", "libxvid", "libfaac", "640*480", "25", 768000, 128000, "48000");
    QTest::newRow("409 like 405") << 409
                                  << Video(".mp4", "libx264", "libfaac", "640*480", "25", 1200000, 128000, "48000");
    QTest::newRow("901 title's .mpg") << 901
                                      << Video(".mpg", "mpeg2video", "ac3", "1280*720", "25", 1200000, 192000, "48000");
    QTest::newRow("906 title's .wmv") << 906
                                      << Video(".wmv", "wmv2", "libmp3lame", "1280*720", "25", 1200000, 128000,
                                               "48000");
    QTest::newRow("909 title's .avi") << 909
                                      << Video(".avi", "msmpeg4v1", "libmp3lame", "1280*720", "25", 1200000, 128000,
                                               "48000");
    QTest::newRow("3200 title's .mp4") << 3200
                                       << Video(".mp4", "libx264", "libmp3lame", "", "25", 1000000, 128000, "48000");
    QTest::newRow("2007 mov without video encoder")
        << 2007 << Video(".mov", "", "libfaac", "", "25", 768000, 128000, "48000");
    QTest::newRow("2009 mpg without audio encoder")
        << 2009 << Video(".mpg", "mpeg2video", "", "640*480", "25", 600000, 128000, "44100");
    OutputSettings divx = Video(".avi", "mpeg4", "libmp3lame", "", "25", 816000, 128000, "44100");
    divx.tag = "DX50";
    QTest::newRow("1604 like 1600") << 1604 << divx;
    QTest::newRow("1904 asf row of the wmv table")
        << 1904 << Video(".asf", "msmpeg4", "wmav2", "", "25", 728000, 128000, "44100");
    OutputSettings wide = Video(".mp4", "mpeg4", "libfaac", "1280*720", "29.97", 1200000, 128000, "48000");
    wide.aspect = "16:9";
    QTest::newRow("2002 16:9") << 2002 << wide;
  }
  // Comparing the Describe strings makes a failure print both entries field by field.
  void entryValues() {
    QFETCH(int, id);
    QFETCH(OutputSettings, expected);
    const OutputSettings* e = tables_.outputSettings.find(id);
    QVERIFY(e);
    QCOMPARE(Describe(*e), Describe(expected));
  }

  // Titles and captions are compared exactly, so rows such as "two blanks" pin the spacing inside
  // the texts.
  void presetTexts_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::newRow("2900") << 2900 << "高清晰WMA音频格式(*.wma)"
                          << "WMA音频格式，可以转换高清晰的微软WMA音频格式";
    QTest::newRow("3001 blank after MP3") << 3001 << "高压缩MP3音频格式(*.mp3)"
                                          << "MP3 音频格式，可以转换高压缩的MP3音频格式";
    QTest::newRow("200 plain commas") << 200 << "MP3 - MPEG Layer-3音频格式(*.mp3)"
                                      << "最流行的音频格式,具有体积小,音质高的特点,几乎成为网上音乐的代名词";
    QTest::newRow("212") << 212 << "AMR-手机音频格式(*.amr)"
                         << "AMR是流行的手机数字音乐文件格式之一";
    QTest::newRow("1302 blank before pattern") << 1302 << "iPad MPEG-4视频格式 XviD编码 (*.mp4)"
                                               << "为iPad优化的MPEG-4视频预置方案.(XviD视频编码)";
    QTest::newRow("2506 two blanks") << 2506 << "VOB  - DVD视频格式(*.vob)"
                                     << "标准的VOB文件格式，VOB由视频、声音、字幕数据流组成的DVD电影文件";
    QTest::newRow("3209") << 3209 << "手机3GP视频(*.3gp)"
                          << "手机3GP视频,早期智能机视频格式";
    QTest::newRow("3215 last of largest") << 3215 << "手机MP3格式音频(*.mp3)"
                                          << "各种手机适用的MP3音频格式预置方案";
    QTest::newRow("902 same texts as 901") << 902 << "Xbox360 MCE HD MPEG-2视频(*.mpg)"
                                           << "为Xbox360优化的高清晰MPEG-2视频预置方案";
    QTest::newRow("909") << 909 << "Xbox360 MCE 高清晰AVI视频(*.avi)"
                         << "为Xbox360优化的AVI视频预置方案.(微软编码2)";
    QTest::newRow("2504") << 2504 << "DVD - PAL视频格式(*.mpg)"
                          << "DVD视频格式，采用PAL制式的DVD视频格式，可以用于刻录DVD光盘";
  }
  void presetTexts() {
    QFETCH(int, id);
    QFETCH(QString, title);
    QFETCH(QString, caption);
    // preset returns null for an unknown id, which QVERIFY reports before the texts are read.
    const presets::PresetEntry* p = tables_.catalogue.preset(id);
    QVERIFY(p);
    QCOMPARE(p->title, title);
    QCOMPARE(p->caption, caption);
  }

  // Each fault is a fragment that the parser's error message must contain, not the whole message.
  void brokenCatalogueIsRefused_data() {
    QTest::addColumn<JsonEdit>("edit");
    QTest::addColumn<QString>("fault");
    QTest::newRow("no categories") << JsonEdit([](QJsonObject& o) { o = QJsonObject(); }) << "no categories array";
    QTest::newRow("a preset missing") << JsonEdit([](QJsonObject& o) {
      // Position 17 is the last category (code 24). Dropping its last preset leaves 161 of the
      // expected 162.
      EditCategory(o, 17, [](QJsonObject& c) {
        QJsonArray list = c["presets"].toArray();
        list.removeLast();
        c["presets"] = list;
      });
    }) << "161 presets, expected 162";
    QTest::newRow("id off the formula") << JsonEdit([](QJsonObject& o) {
      // Position 3 has code 1, so index 5 must be 205. Setting it to 206 breaks the id formula.
      EditPreset(o, 3, 5, [](QJsonObject& p) { p["presetId"] = 206; });
    }) << "preset at 3/5 has id 206, expected 205";
    // Position 1 is renumbered to code 28 with ids from 2900, so its ids fit the formula for that
    // code and the reported fault is the code that position 0 already uses.
    QTest::newRow("code used twice") << JsonEdit([](QJsonObject& o) {
      EditCategory(o, 1, [](QJsonObject& c) {
        c["categoryCode"] = 28;
        QJsonArray list = c["presets"].toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
          QJsonObject p = list[i].toObject();
          p["presetId"] = 2900 + static_cast<int>(i);
          list[i] = p;
        }
        c["presets"] = list;
      });
    }) << "categoryCode 28 is used twice";
    // The edited title lacks the trailing "(*.wma)" part that the parser requires.
    QTest::newRow("title without pattern") << JsonEdit([](QJsonObject& o) {
      EditPreset(o, 0, 0, [](QJsonObject& p) { p["title"] = "高清晰WMA音频格式"; });
    }) << "title of preset 2900 does not end in";
    QTest::newRow("empty caption") << JsonEdit([](QJsonObject& o) {
      // Position 9 has code 5, so this empties the caption of preset 602.
      EditPreset(o, 9, 2, [](QJsonObject& p) { p["caption"] = ""; });
    }) << "category 9 preset 2 has no caption";
    QTest::newRow("positions out of order") << JsonEdit([](QJsonObject& o) {
      // Swapping the first two categories leaves position 0 holding the category that belongs at
      // position 1.
      QJsonArray all = o["categories"].toArray();
      const QJsonValue first = all[0];
      all[0] = all[1];
      all[1] = first;
      o["categories"] = all;
    }) << "category 0 must have position 0";
  }
  void brokenCatalogueIsRefused() {
    QFETCH(JsonEdit, edit);
    QFETCH(QString, fault);
    // The unedited resource must parse first, with a null error pointer accepted, so the later
    // refusal can only come from the edit.
    QJsonObject root = ResourceObject(presets::PresetCatalogue::kResourcePath);
    QVERIFY(presets::PresetCatalogue::FromJson(Bytes(root), nullptr));
    edit(root);
    QString error;
    QVERIFY(!presets::PresetCatalogue::FromJson(Bytes(root), &error));
    QVERIFY2(error.contains(fault), qPrintable(error));
  }

  void brokenSettingsAreRefused_data() {
    QTest::addColumn<JsonEdit>("edit");
    QTest::addColumn<QString>("fault");
    // An undefined value removes the key, and any other value replaces it. The lambda captures by
    // value because the edit runs long after field returns.
    auto field = [](const char* id, const char* key, QJsonValue value) {
      return JsonEdit([=](QJsonObject& o) {
        QJsonObject e = o[id].toObject();
        if (value.isUndefined())
          e.remove(key);
        else
          e[key] = value;
        o[id] = e;
      });
    };
    QTest::newRow("field missing") << field("2900", "sr", QJsonValue::Undefined)
                                   << "entry 2900 has no text field \"sr\"";
    // A quoted number and a fractional number are both rejected with the same whole-number
    // message.
    QTest::newRow("bitrate as text") << field("408", "vbit", "768000") << "entry 408 has no whole-number \"vbit\"";
    QTest::newRow("bitrate not whole") << field("408", "vbit", 768000.5) << "entry 408 has no whole-number \"vbit\"";
    QTest::newRow("flag as text") << field("200", "noVideo", "True") << "entry 200 has no Boolean";
    QTest::newRow("misspelt field") << field("200", "abitrate", 1) << "fields the table does not know";
    QTest::newRow("extension without dot") << field("1100", "ext", "mp4") << "entry 1100 has no name extension";
    // Copies entry 2900 under a key that does not parse as a PresetId.
    QTest::newRow("key not a number") << JsonEdit([](QJsonObject& o) { o["x2900"] = o["2900"]; })
                                      << "key \"x2900\" is not a PresetId";
  }
  void brokenSettingsAreRefused() {
    QFETCH(JsonEdit, edit);
    QFETCH(QString, fault);
    // Unlike the catalogue test, the unedited settings resource is not parsed first here.
    QJsonObject root = ResourceObject(presets::OutputSettingsTable::kResourcePath);
    edit(root);
    QString error;
    QVERIFY(!presets::OutputSettingsTable::FromJson(Bytes(root), &error));
    QVERIFY2(error.contains(fault), qPrintable(error));
  }

  // These edits leave the settings table parseable, so only the cross-check between the two tables
  // can find the fault.
  void tablesThatDisagreeAreRefused_data() {
    QTest::addColumn<JsonEdit>("edit");
    QTest::addColumn<QString>("fault");
    QTest::newRow("preset without settings")
        << JsonEdit([](QJsonObject& o) { o.remove("1606"); }) << "preset 1606 has no output settings";
    // 3216 is one past the sixteen ids of code 31, so no catalogue preset owns the copied entry.
    QTest::newRow("settings without preset")
        << JsonEdit([](QJsonObject& o) { o["3216"] = o["3215"]; }) << "output settings 3216 belong to no preset";
    // Preset 909's title ends in ".avi", so any other ext breaks the match between title and
    // settings.
    QTest::newRow("extension other than the title's") << JsonEdit([](QJsonObject& o) {
      QJsonObject e = o["909"].toObject();
      e["ext"] = ".mp4";
      o["909"] = e;
    }) << "preset 909 names its output \".mp4\" while its title shows \".avi\"";
  }
  void tablesThatDisagreeAreRefused() {
    QFETCH(JsonEdit, edit);
    QFETCH(QString, fault);
    QJsonObject root = ResourceObject(presets::OutputSettingsTable::kResourcePath);
    edit(root);
    QString error;
    // QVERIFY2 first checks that the edited table still parses, since the fault must come from
    // CheckPresetTables alone.
    const auto table = presets::OutputSettingsTable::FromJson(Bytes(root), &error);
    QVERIFY2(table, qPrintable(error));
    // The whole message is compared here, not a fragment, against the catalogue loaded by
    // initTestCase.
    QCOMPARE(presets::CheckPresetTables(tables_.catalogue, *table), fault);
  }
};

// Runs the tests without a GUI application object. The moc include below is required because the
// class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPresetTables)
#include "tst_preset_tables.moc"
