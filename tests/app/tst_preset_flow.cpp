// The preset catalogue and the six parameter lists through the real main window: start-up,
// category and preset choice, the fill rule, parameter changes, the row write and the row restore.
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/PositionSlider.h"
#include "platform/TextListBox.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/WindowFixture.h"

using optionlists::OptionParameter;

namespace {

// The lists in fill order: frame size, video bitrate, frame rate, audio bitrate, sample rate, aspect.
QList<platform::TextListBox*> Lists(const shell::TForm1& f) {
  // The widget numbers do not follow fill order: frame rate is box 9 and sample rate is box 10.
  // Every helper below reads the lists in this order, so expectations are written in fill order.
  return {f.bsSkinComboBox1, f.bsSkinComboBox2,  f.bsSkinComboBox9,
          f.bsSkinComboBox3, f.bsSkinComboBox10, f.bsSkinComboBox4};
}

QStringList ShownTexts(const shell::TForm1& f) {
  QStringList texts;
  for (const auto* l : Lists(f)) texts << l->shownText();
  return texts;
}

QList<int> Positions(const shell::TForm1& f) {
  QList<int> positions;
  for (const auto* l : Lists(f)) positions << l->itemIndex();
  return positions;
}

// Item counts tell an audio-only fill apart from a video fill. After an audio-only fill, the four
// picture lists hold a single item each.
QList<int> Counts(const shell::TForm1& f) {
  QList<int> counts;
  for (const auto* l : Lists(f)) counts << l->count();
  return counts;
}

// "1" for an enabled list, "0" for a disabled one, in fill order.
QString EnabledFlags(const shell::TForm1& f) {
  QString flags;
  // One character per list in fill order. The audio-only start-up gives "000110", with only audio
  // bitrate and sample rate enabled.
  for (const auto* l : Lists(f)) flags += l->isEnabled() ? '1' : '0';
  return flags;
}

// A row as an add leaves it: every cell but the ones given holds "cell <n>", so an unwanted
// write shows.
QStringList RowCells(const QString& input, const QString& output, const QString& key, const QString& options) {
  QStringList cells;
  // Each cell starts as "cell n" before the four given cells are overwritten. Any column a handler
  // writes by mistake then differs from its placeholder.
  for (int c = 0; c < joblist::kJobColumnCount; ++c) cells << QStringLiteral("cell %1").arg(c);
  cells[joblist::kColInputFile] = input;
  cells[joblist::kColOutputName] = output;
  cells[joblist::kColPresetKey] = key;
  cells[joblist::kColOptionIndex] = options;
  return cells;
}

// category and preset are positions in the two boxes, not preset ids. The preset key a row gets is
// (category + 1) × 100 + preset: Choose(8, 5) writes "905", and Choose(5, 0) writes "600".
void Choose(shell::TForm1& f, int category, int preset) {
  f.bsSkinOfficeComboBox2->setItemIndex(category);
  // Choosing a category already selects its first preset, so preset 0 needs no second call.
  if (preset != 0) f.bsSkinOfficeComboBox1->setItemIndex(preset);
}

}  // namespace

class TestPresetFlow : public QObject {
  Q_OBJECT

  std::unique_ptr<testsupport::WindowFixture> fixture_;
  // These pointers point into fixture_. They are valid only between init and cleanup, which build
  // and destroy a fresh window for each test.
  testsupport::TempProgramPaths* paths_ = nullptr;
  testsupport::FakeDialogs* dialogs_ = nullptr;
  shell::Windows* windows_ = nullptr;
  shell::TForm1* f_ = nullptr;

  // The row with the cells of a file added under preset 2900 (the start-up choice).
  int AddWmaRow(const QString& input) {
    // Key "100" is category 0, preset 0. The option pairs equal the start-up positions 0, 0, 0,
    // 14, 5, 0 in pair order. appendRow does not select the row.
    return f_->lvFiles->appendRow(RowCells(input, QFileInfo(input).completeBaseName() + ".wma", "100", "000014000005"));
  }

 private slots:
  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    paths_ = &fixture_->paths;
    dialogs_ = &fixture_->dialogs;
    windows_ = &fixture_->windows;
    f_ = windows_->form1.get();
  }
  void cleanup() { fixture_.reset(); }

  void startUpShowsTheFirstCategoryWithPreset2900() {
    // Building the window must not raise any message dialog.
    QVERIFY(dialogs_->messages.isEmpty());
    const struct {
      const char* caption;
      int code;
    } categories[] = {{"WMA音频", 28},  {"WAV音频", 30}, {"MP3音频", 29},  {"常用音频", 1},   {"Android视频", 19},
                      {"MP4视频", 10},  {"iPod视频", 3}, {"iPad视频", 12}, {"iPhone视频", 4}, {"PSP视频", 5},
                      {"智能手机", 31}, {"XboX视频", 8}, {"PMP视频", 9},   {"AVI视频", 15},   {"WMV视频", 17},
                      {"ASF视频", 18},  {"MTS视频", 21}, {"VCD视频", 24}};
    QCOMPARE(f_->bsSkinOfficeComboBox2->count(), 18);
    for (int i = 0; i < 18; ++i) {
      const auto item = f_->bsSkinOfficeComboBox2->item(i);
      QCOMPARE(item.caption, QString::fromUtf8(categories[i].caption));
      QCOMPARE(item.imageIndex, categories[i].code);
      // Category items carry no title. Titles appear only on preset items, as the next box shows.
      QVERIFY(item.title.isEmpty());
    }
    QCOMPARE(f_->bsSkinOfficeComboBox2->itemIndex(), 0);
    QCOMPARE(f_->bsSkinOfficeComboBox1->count(), 4);
    QCOMPARE(f_->bsSkinOfficeComboBox1->itemIndex(), 0);
    QCOMPARE(f_->bsSkinOfficeComboBox1->item(0).title, QString("高清晰WMA音频格式(*.wma)"));
    QCOMPARE(f_->bsSkinOfficeComboBox1->item(0).imageIndex, 28);
    QCOMPARE(ShownTexts(*f_), QStringList({"该格式无视频", "无视频", "无视频", "224 kbps", "48000", "无视频"}));
    QCOMPARE(Positions(*f_), QList<int>({0, 0, 0, 14, 5, 0}));
    // The audio-only start-up preset offers one item in each picture list, 17 audio bitrates and 6
    // sample rates.
    QCOMPARE(Counts(*f_), QList<int>({1, 1, 1, 17, 6, 1}));
    QCOMPARE(EnabledFlags(*f_), QString("000110"));
  }

  void categoryChoiceFillsItsPresets_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("firstFrameSize");
    QTest::newRow("常用音频") << 3 << 13 << 1 << "MP3 - MPEG Layer-3音频格式(*.mp3)"
                              << "该格式无视频";
    QTest::newRow("智能手机, the largest") << 10 << 16 << 31 << "智能手机标准MP4视频(*.mp4)"
                                           << "保持原分辨率";
    QTest::newRow("VCD视频, the last") << 17 << 7 << 24 << "VCD - PAL视频格式(*.mpg)"
                                       << "320*240";
    QTest::newRow("MP4视频") << 5 << 5 << 10 << "MP4机播放的MP4视频格式(*.mp4)"
                             << "320*240";
  }
  void categoryChoiceFillsItsPresets() {
    QFETCH(int, category);
    QFETCH(int, count);
    QFETCH(int, code);
    QFETCH(QString, firstTitle);
    QFETCH(QString, firstFrameSize);
    f_->bsSkinOfficeComboBox2->setItemIndex(category);
    QCOMPARE(f_->bsSkinOfficeComboBox1->count(), count);
    QCOMPARE(f_->bsSkinOfficeComboBox1->itemIndex(), 0);
    QCOMPARE(f_->bsSkinOfficeComboBox1->item(0).title, firstTitle);
    // Every preset in a category carries the category's image code, not only the first one.
    for (int i = 0; i < count; ++i) QCOMPARE(f_->bsSkinOfficeComboBox1->item(i).imageIndex, code);
    QCOMPARE(f_->bsSkinComboBox1->shownText(), firstFrameSize);
  }

  void choosingTheShownCategoryAgainRefillsAndResetsTheRow() {
    const int row = AddWmaRow("/media/clip.avi");
    f_->lvFiles->setItemIndex(row);
    Choose(*f_, 8, 5);  // iPhone, preset 505
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColPresetKey), QString("905"));
    // Moving the video bitrate off its default makes the reset by the category choice visible in
    // the row.
    f_->bsSkinComboBox2->setItemIndex(0);

    // Category 8 is already shown, yet choosing it again refills the presets. It also rewrites the
    // row: key "900", the default pairs, and the video bitrate taken from the list.
    f_->bsSkinOfficeComboBox2->setItemIndex(8);
    QCOMPARE(f_->bsSkinOfficeComboBox1->count(), 15);
    QCOMPARE(f_->bsSkinOfficeComboBox1->itemIndex(), 0);
    QCOMPARE(ShownTexts(*f_), QStringList({"480*320", "768 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"}));
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColPresetKey), QString("900"));
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColOptionIndex), QString("070302000703"));
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColVideoBitrate), QString("768000"));
  }

  // Each case goes from one preset to another; "run" does it while a run's lock holds the lists
  // (a row selected during a run restores its preset into them), which "freed" ends.
  void fillRuleOnTheWidgets_data() {
    QTest::addColumn<QList<int>>("before");  // category, preset
    QTest::addColumn<bool>("run");
    QTest::addColumn<QList<int>>("target");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("freed");
    // Category 5, preset 0 is preset 1100.
    QTest::newRow("audio-only 2900 to video 1100")
        << QList<int>{0, 0} << false << QList<int>{5, 0}
        << QStringList{"320*240", "816 kbps", "25.00", "128 kbps", "44100", "保持原视频模式"}
        << QList<int>{19, 8, 12, 17, 6, 5} << "111111" << "111111";
    QTest::newRow("video 1100 to audio-only 3215")
        << QList<int>{5, 0} << false << QList<int>{10, 15}
        << QStringList{"该格式无视频", "无视频", "无视频", "128 kbps", "44100", "无视频"}
        << QList<int>{1, 1, 1, 17, 6, 1} << "000110" << "000110";
    // Category 6, preset 8 is preset 408, whose video bitrate list has 9 items.
    QTest::newRow("408 and its bitrate list")
        << QList<int>{0, 0} << false << QList<int>{6, 8}
        << QStringList{"640*480", "768 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"}
        << QList<int>{12, 9, 10, 5, 4, 5} << "111111" << "111111";
    // The run's lock holds whatever the fill offers; once it goes, the preset's own offer shows.
    QTest::newRow("a fill during a run")
        << QList<int>{5, 0} << true << QList<int>{5, 1}
        << QStringList{"保持原分辨率", "1200 kbps", "25.00", "128 kbps", "44100", "保持原视频模式"}
        << QList<int>{28, 8, 12, 17, 6, 5} << "000000" << "111111";
    QTest::newRow("an audio-only fill during a run")
        << QList<int>{5, 0} << true << QList<int>{0, 0}
        << QStringList{"该格式无视频", "无视频", "无视频", "224 kbps", "48000", "无视频"}
        << QList<int>{1, 1, 1, 17, 6, 1} << "000000" << "000110";
  }
  void fillRuleOnTheWidgets() {
    QFETCH(QList<int>, before);
    QFETCH(bool, run);
    QFETCH(QList<int>, target);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, counts);
    QFETCH(QString, enabled);
    QFETCH(QString, freed);
    Choose(*f_, before[0], before[1]);
    if (run) f_->Button22Click();  // 工作中设置为不能, as a run's start runs it
    Choose(*f_, target[0], target[1]);
    QCOMPARE(ShownTexts(*f_), shown);
    QCOMPARE(Counts(*f_), counts);
    QCOMPARE(EnabledFlags(*f_), enabled);
    if (run) f_->Button23Click();  // 工作完成设置为能, as the run's end runs it
    // Once the lock is released, the enabled flags follow the preset: an audio-only preset leaves
    // only the two audio lists enabled.
    QCOMPARE(EnabledFlags(*f_), freed);
  }

  void aDefaultWhoseTextStaysRunsNoHandler() {
    Choose(*f_, 8, 0);  // 500
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (auto* l : Lists(*f_)) spies << std::make_shared<QSignalSpy>(l, &platform::TextListBox::changed);
    f_->bsSkinOfficeComboBox1->setItemIndex(7);  // 507: "320*240" and "44100" differ, the rest read alike
    QList<int> fired;
    // Only frame size and sample rate fire. A list whose default text reads the same for both
    // presets emits no change, even though it was refilled.
    for (const auto& s : spies) fired << static_cast<int>(s->count());
    QCOMPARE(fired, QList<int>({1, 0, 0, 0, 1, 0}));
  }

  void presetChoiceWritesTheRowAsTheListsShowIt() {
    const int other = AddWmaRow("/media/other.avi");
    const int row = AddWmaRow("/media/clip.avi");
    f_->lvFiles->setItemIndex(row);
    const QStringList before = f_->lvFiles->rowCells(row);
    const QStringList otherBefore = f_->lvFiles->rowCells(other);

    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // MP4视频: preset 1100
    const QStringList after = f_->lvFiles->rowCells(row);
    // The table gives 528000 and "25"; the lists show "816 kbps" and "25.00", and the row converts with those.
    QCOMPARE(after.mid(joblist::kFirstSettingsColumn),
             QStringList({"mpeg4", "libmp3lame", "2", "", ".mp4", "320*240", "816000", "25.00", "128000", "44100", "",
                          "False", "", ""}));
    // The pairs in pair order are frame size 04, video bitrate 03, audio bitrate 10, aspect 00,
    // frame rate 09 and sample rate 04.
    QCOMPARE(after[joblist::kColOptionIndex], QString("040310000904"));
    QCOMPARE(after[joblist::kColPresetKey], QString("600"));
    // The output name keeps the input's base name and takes the new preset's extension.
    QCOMPARE(after[joblist::kColOutputName], QString("clip.mp4"));
    // These columns must still hold exactly what they held before the choice.
    for (int c : {0, 1, 2, 4, 5, 6, 7, 8}) QCOMPARE(after[c], before[c]);
    QCOMPARE(f_->lvFiles->rowCells(other), otherBefore);
    // The current settings take the list's 816 kbps, not the table's 528000, just as the row does.
    QCOMPARE(f_->presets().currentSettings().Video_VideoBitrate, 816000);
    QCOMPARE(f_->presets().currentSettings().Video_FrameRate, QString("25.00"));

    // Choosing the preset the row already has takes it back to the preset's defaults.
    f_->bsSkinComboBox2->setItemIndex(0);
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColVideoBitrate), QString("128000"));
    // Choosing index 0, the preset the row already has, rewrites every cell back to the preset's
    // defaults. The whole row then equals the earlier snapshot.
    f_->bsSkinOfficeComboBox1->setItemIndex(0);
    QCOMPARE(f_->lvFiles->rowCells(row), after);
  }

  // A new extension never gives a row another row's output or an input as its output.
  void presetChoiceKeepsOutputsApart_data() {
    QTest::addColumn<QString>("otherInput");  // "$OUT" = the output folder
    QTest::addColumn<QString>("otherOutput");
    QTest::addColumn<QString>("rowInput");
    QTest::addColumn<QString>("expected");
    // The other row already outputs "a.mp3", so this row's name takes the "_1" suffix.
    QTest::newRow("another row's output") << "/m/a.avi"
                                          << "a.mp3"
                                          << "/n/a.avi"
                                          << "a_1.mp3";
    // The plain name would point at this row's own input in the output folder, so it is moved to
    // "_1".
    QTest::newRow("its own input") << "/m/b.avi"
                                   << "b.wma"
                                   << "$OUT/a.mp3"
                                   << "a_1.mp3";
    // The other row's input occupies OUT/a.mp3. Its own output "a_9.wma" is not what blocks the
    // plain name.
    QTest::newRow("another row's input") << "$OUT/a.mp3"
                                         << "a_9.wma"
                                         << "/n/a.avi"
                                         << "a_1.mp3";
    QTest::newRow("free") << "/m/b.avi"
                          << "b.wma"
                          << "/n/a.avi"
                          << "a.mp3";
  }
  void presetChoiceKeepsOutputsApart() {
    QFETCH(QString, otherInput);
    QFETCH(QString, otherOutput);
    QFETCH(QString, rowInput);
    QFETCH(QString, expected);
    const QString out = f_->settings().outputFolder();
    otherInput.replace("$OUT", out);
    rowInput.replace("$OUT", out);
    f_->lvFiles->appendRow(RowCells(otherInput, otherOutput, "100", "000014000005"));
    const int row = f_->lvFiles->appendRow(RowCells(rowInput, "a.wma", "100", "000014000005"));
    f_->lvFiles->setItemIndex(row);
    // Category 2 is the MP3 category. Its first preset is chosen with it, which changes the
    // extension to .mp3.
    Choose(*f_, 2, 0);  // MP3音频
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColOutputName), expected);
  }

  // A disc preset leaves frame size, frame rate, bitrates and sample rate to its standard: the
  // row keeps the entry's values while a list shows its default, and takes what the user picks.
  void discPresetRowsLeaveValuesToTheStandard_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("norm");
    QTest::newRow("2500 VCD PAL") << 17 << 0 << "vcd"
                                  << "PAL";
    QTest::newRow("2503 SVCD NTSC") << 17 << 3 << "svcd"
                                    << "NTSC";
    QTest::newRow("2504 DVD PAL") << 17 << 4 << "dvd"
                                  << "PAL";
    QTest::newRow("2212 VCD among the MTS presets") << 16 << 12 << "vcd"
                                                    << "PAL";
  }
  void discPresetRowsLeaveValuesToTheStandard() {
    QFETCH(int, category);
    QFETCH(int, preset);
    QFETCH(QString, target);
    QFETCH(QString, norm);
    const int row = AddWmaRow("/media/clip.avi");
    const int other = AddWmaRow("/media/other.avi");
    const auto settings = [this, row] { return f_->lvFiles->rowCells(row).mid(joblist::kFirstSettingsColumn); };
    f_->lvFiles->setItemIndex(row);
    Choose(*f_, category, preset);
    // The fourteen settings columns from kFirstSettingsColumn on. The two bitrates hold -1000, the
    // sizes and rates stay empty, and the last two cells carry the disc target and norm.
    QStringList standard{"", "", "", "", "", "", "-1000", "", "-1000", "", "", "False", target, norm};
    QCOMPARE(settings(), standard);
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColOutputName), QString("clip.mpg"));
    QCOMPARE(f_->presets().currentSettings().Video_VideoBitrate, -1000);
    QCOMPARE(f_->presets().currentSettings().Video_AudioBitrate, -1000);
    QVERIFY(f_->presets().currentSettings().Video_FrameSize.isEmpty());
    QVERIFY(f_->presets().currentSettings().Video_FrameRate.isEmpty());
    QVERIFY(f_->presets().currentSettings().Video_AudioSampleRate.isEmpty());
    // The lists still show their defaults, which the standard may contradict.
    QVERIFY(!f_->bsSkinComboBox2->shownText().isEmpty());
    f_->lvFiles->setItemIndex(other);
    // Selecting another row and coming back restores this row into the lists. That restore must
    // not write the shown defaults into the row.
    f_->lvFiles->setItemIndex(row);
    QCOMPARE(settings(), standard);

    // What the user picks is written as on any other row, and a restore keeps it.
    const auto lists =
        f_->presets().tables().optionLists.entry(f_->presets().tables().presets.catalogue.presetIdAt(category, preset));
    QVERIFY(lists.has_value());
    const int bitrateDefault = lists->choice(OptionParameter::VideoBitrate).defaultPosition;
    f_->bsSkinComboBox2->setItemIndex(7);  // "2000 kbps"
    f_->bsSkinComboBox1->setItemIndex(6);  // "352*288"
    // Column constants are offsets into the full row, so kFirstSettingsColumn is subtracted to
    // index the settings slice.
    standard[joblist::kColVideoBitrate - joblist::kFirstSettingsColumn] = "2000000";
    standard[joblist::kColFrameSize - joblist::kFirstSettingsColumn] = "352*288";
    QCOMPARE(settings(), standard);
    QCOMPARE(f_->presets().currentSettings().Video_VideoBitrate, 2000000);
    f_->lvFiles->setItemIndex(other);
    f_->lvFiles->setItemIndex(row);
    QCOMPARE(settings(), standard);
    QCOMPARE(f_->bsSkinComboBox2->shownText(), QString("2000 kbps"));

    // Back at its default, a list leaves the value to the standard again.
    f_->bsSkinComboBox2->setItemIndex(bitrateDefault);
    standard[joblist::kColVideoBitrate - joblist::kFirstSettingsColumn] = "-1000";
    QCOMPARE(settings(), standard);
    QCOMPARE(f_->presets().currentSettings().Video_VideoBitrate, -1000);
  }

  void presetChoiceWithoutARowWritesNothing() {
    const int row = AddWmaRow("/media/clip.avi");
    const QStringList before = f_->lvFiles->rowCells(row);
    // No row is selected, because appendRow does not select. Neither the preset choice nor the
    // list change may touch the row.
    Choose(*f_, 4, 3);
    f_->bsSkinComboBox1->setItemIndex(2);
    QCOMPARE(f_->lvFiles->rowCells(row), before);
  }

  void parameterChangeWritesOnlyItsPairAndColumn() {
    const int row = AddWmaRow("/media/clip.avi");
    f_->lvFiles->setItemIndex(row);
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // 1100
    const QStringList before = f_->lvFiles->rowCells(row);
    f_->show();
    f_->activateWindow();
    // The focus checks below need a shown, active window.
    QVERIFY(QTest::qWaitForWindowActive(f_));
    f_->bsSkinPageControl1->setCurrentIndex(1);
    f_->bsSkinComboBox2->setFocus();
    QCOMPARE(QApplication::focusWidget(), f_->bsSkinComboBox2);
    f_->bsSkinComboBox2->setItemIndex(0);  // "128 kbps"
    // After the change, focus moves from the list to the file list.
    QCOMPARE(QApplication::focusWidget(), f_->lvFiles);
    QStringList expected = before;
    // Only the video bitrate pair changes, from 03 to 00. All other pairs keep 1100's defaults.
    expected[joblist::kColOptionIndex] = "040010000904";
    expected[joblist::kColVideoBitrate] = "128000";
    QCOMPARE(f_->lvFiles->rowCells(row), expected);
    QCOMPARE(f_->presets().currentSettings().Video_VideoBitrate, 128000);
  }

  void restoreBringsBackTwoChangedParameters() {
    const int first = AddWmaRow("/media/first.avi");
    const int second = AddWmaRow("/media/second.avi");
    f_->lvFiles->setItemIndex(first);
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // 1100
    f_->bsSkinComboBox1->setItemIndex(7);        // "384*288"
    f_->bsSkinComboBox3->setItemIndex(3);        // "40 kbps"
    const QStringList changed = f_->lvFiles->rowCells(first);
    QCOMPARE(changed[joblist::kColFrameSize], QString("384*288"));
    QCOMPARE(changed[joblist::kColAudioBitrate], QString("40000"));

    f_->lvFiles->setItemIndex(second);
    QCOMPARE(f_->bsSkinOfficeComboBox2->itemIndex(), 0);
    // The second row holds key "100", so selecting it restores category 0 and the start-up audio
    // bitrate.
    QCOMPARE(f_->bsSkinComboBox3->shownText(), QString("224 kbps"));
    f_->bsSkinSlider1->setValue(40);

    f_->lvFiles->setItemIndex(first);
    QCOMPARE(f_->bsSkinOfficeComboBox2->itemIndex(), 5);
    QCOMPARE(f_->bsSkinOfficeComboBox1->itemIndex(), 0);
    QCOMPARE(ShownTexts(*f_), QStringList({"384*288", "816 kbps", "25.00", "40 kbps", "44100", "保持原视频模式"}));
    QCOMPARE(f_->lvFiles->rowCells(first), changed);
    // Restoring the first row resets the slider to 0 and loads that row's input into the preview.
    QCOMPARE(f_->bsSkinSlider1->value(), 0);
    QCOMPARE(f_->preview().fileName(), QString("/media/first.avi"));
  }

  // A preset reached through its category's first preset: lists whose default text stays the same
  // still store the position they show, and a restore comes back to what was shown.
  void storedPositionsAreTheShownOnes_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("shown");
    // Category 8, preset 8 is 508. It shows the same frame-size text as 500 but at position 6
    // instead of 7, and the row must store 06.
    QTest::newRow("508: 480*320 at another place")
        << 8 << 8 << "060302000703"
        << QStringList{"480*320", "768 kbps", "25.00", "128 kbps", "48000", "保持原视频模式"};
    // Category 4, preset 1 is 2001.
    QTest::newRow("2001: audio lists shorter than the first preset's")
        << 4 << 1 << "120302020703"
        << QStringList{"640*480", "768 kbps", "25.00", "128 kbps", "48000", "宽屏视频16:9模式"};
  }
  void storedPositionsAreTheShownOnes() {
    QFETCH(int, category);
    QFETCH(int, preset);
    QFETCH(QString, options);
    QFETCH(QStringList, shown);
    const int row = AddWmaRow("/media/clip.avi");
    const int other = AddWmaRow("/media/other.avi");
    f_->lvFiles->setItemIndex(row);
    Choose(*f_, category, preset);
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColOptionIndex), options);
    const QStringList written = f_->lvFiles->rowCells(row);

    f_->lvFiles->setItemIndex(other);
    f_->lvFiles->setItemIndex(row);
    QCOMPARE(ShownTexts(*f_), shown);
    QCOMPARE(f_->lvFiles->rowCells(row), written);
  }

  void storedPositionOutsideItsListRestoresTheDefault_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QList<int>>("positions");  // fill order
    QTest::addColumn<QString>("rewritten");
    QTest::newRow("audio bitrate 10 and sample rate 5 of a 5- and a 4-item list")
        << "120310020705" << QList<int>{12, 3, 7, 2, 3, 2} << "120302020703";
    QTest::newRow("every list beyond its end") << "999999999999" << QList<int>{12, 3, 7, 2, 3, 2} << "120302020703";
    // Positions inside every list are restored as stored, even where they are not the defaults,
    // and the row text stays as it was.
    QTest::newRow("inside every list, not the defaults")
        << "010001010102" << QList<int>{1, 0, 1, 1, 2, 1} << "010001010102";
  }
  void storedPositionOutsideItsListRestoresTheDefault() {
    QFETCH(QString, stored);
    QFETCH(QList<int>, positions);
    QFETCH(QString, rewritten);
    // Android视频 (position 4), preset 1: PresetId 2001.
    const int row = f_->lvFiles->appendRow(RowCells("/media/clip.avi", "clip.avi", "501", stored));
    f_->lvFiles->setItemIndex(row);
    QCOMPARE(f_->bsSkinOfficeComboBox1->itemIndex(), 1);
    QCOMPARE(Positions(*f_), positions);
    QCOMPARE(f_->lvFiles->cell(row, joblist::kColOptionIndex), rewritten);
  }

  void aRowThatNamesNoChoiceChangesNothing_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("options");
    QTest::newRow("key not a number") << "abc"
                                      << "000014000005";
    QTest::newRow("key empty") << ""
                               << "000014000005";
    QTest::newRow("key with a sign") << "-100"
                                     << "000014000005";
    // "1900" names category 18, but only positions 0 to 17 exist.
    QTest::newRow("category beyond the list") << "1900"
                                              << "000014000005";
    // "117" names preset 17 of the first category, which has only four presets.
    QTest::newRow("preset beyond its category") << "117"
                                                << "000014000005";
    QTest::newRow("pair not a number") << "100"
                                       << "0000x4000005";
    QTest::newRow("options too short") << "100"
                                       << "00001400";
  }
  void aRowThatNamesNoChoiceChangesNothing() {
    QFETCH(QString, key);
    QFETCH(QString, options);
    Choose(*f_, 5, 2);
    const QStringList shownBefore = ShownTexts(*f_);
    const int row = f_->lvFiles->appendRow(RowCells("/media/clip.avi", "clip.mp4", key, options));
    const QStringList cells = f_->lvFiles->rowCells(row);
    f_->lvFiles->setItemIndex(row);
    QCOMPARE(f_->bsSkinOfficeComboBox2->itemIndex(), 5);
    QCOMPARE(f_->bsSkinOfficeComboBox1->itemIndex(), 2);
    QCOMPARE(ShownTexts(*f_), shownBefore);
    QCOMPARE(f_->lvFiles->rowCells(row), cells);
    // The preview stays empty and no dialog appears: a row that names no choice is ignored without
    // comment.
    QVERIFY(f_->preview().fileName().isEmpty());
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void anAddWritesNoRowAndTakesAFreeName() {
    const QString folder = f_->Video_OutPut_Folder_Edit->text();
    const int taken = f_->lvFiles->appendRow(RowCells("/in/a/clip.avi", "clip.mp4", "600", "040310000904"));
    // This row's input sits in the output folder as clip_1.mp4. Together with the first row's
    // clip.mp4, the next free name is clip_2.mp4.
    f_->lvFiles->appendRow(RowCells(QDir(folder).filePath("clip_1.mp4"), "x.mp4", "600", "040310000904"));
    f_->lvFiles->setItemIndex(taken);
    f_->bsSkinOfficeComboBox2->setItemIndex(5);  // 1100, also for the selected row
    const QStringList selectedBefore = f_->lvFiles->rowCells(taken);

    f_->presets().currentSettings().Video_AddFileName = "/in/b/clip.wmv";
    f_->Button5Click(shell::TForm1::PresetFor::AddedFile);
    QCOMPARE(f_->presets().currentSettings().Video_OutPutFileName, QDir(folder).filePath("clip_2.mp4"));
    // The add takes the table's 528000, unlike the preset choice, which takes the list's 816 kbps.
    QCOMPARE(f_->presets().currentSettings().Video_VideoBitrate, 528000);
    QCOMPARE(f_->presets().currentSettings().Video_AddFileName, QString("/in/b/clip.wmv"));
    // The add writes no row, not even the selected one.
    QCOMPARE(f_->lvFiles->rowCells(taken), selectedBefore);
  }
};

// This test builds real widgets, so it uses QTEST_MAIN rather than the GUI-less main of the other
// two tests.
QTEST_MAIN(TestPresetFlow)
#include "tst_preset_flow.moc"
