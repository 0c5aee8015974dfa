// Start-up, the options dialog and option.ini, through the real windows.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "platform/IniFile.h"
#include "shell/Application.h"
#include "shell/SettingsWriteReport.h"
#include "shell/TForm1.h"
#include "shell/TForm5.h"
#include "support/FakeDesktop.h"
#include "support/TestFiles.h"

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

// Builds an option.ini text: an [OutPath] section pointing at /tmp, then [Options] with the five
// keys in a fixed order, each taking its value from `override` or else from the defaults below. A
// key named in `drop` loses its line entirely. For example, OptionsFile({}, "After_Done") writes
// four keys, and OptionsFile({{"Show_Preview", "2"}}) ends with Show_Preview=2.
QByteArray OptionsFile(const QMap<QString, QString>& override, const QString& drop = {}) {
  QMap<QString, QString> values{{"Thread_Count", "4"},
                                {"After_Done", "2"},
                                {"Thread_Priority", "1"},
                                {"Overwrite_File", "0"},
                                {"Show_Preview", "1"}};
  // Override keys outside the five go into the map but are never written, since the loop below
  // walks only the fixed names.
  for (auto it = override.begin(); it != override.end(); ++it) values[it.key()] = it.value();
  QByteArray out = "[OutPath]\nOutPath=/tmp\n[Options]\n";
  // The fixed order keeps the file text predictable, so a test can name what it expects key by
  // key.
  for (const char* k : {"Thread_Count", "After_Done", "Thread_Priority", "Overwrite_File", "Show_Preview"}) {
    // With the default empty `drop`, no name matches and all five lines are written.
    if (QString(k) == drop) continue;
    out += QByteArray(k) + "=" + values[k].toUtf8() + "\n";
  }
  return out;
}

// What the dialog's controls say, in the file's terms.
QMap<QString, QString> ControlState(const shell::TForm5& f) {
  QMap<QString, QString> s;
  s["Thread_Count"] = f.bsSkinComboBox2->currentText();
  // The enums are cast to their numbers so they compare with the file's text. At first start,
  // OpenOutputFolder shows as "0", matching After_Done=0 in the file.
  s["After_Done"] = QString::number(static_cast<int>(f.afterDoneAction()));
  s["Thread_Priority"] = QString::number(static_cast<int>(f.threadPriority()));
  // Inverted: the file holds "1" when the dialog does not overwrite outputs, as the first-start
  // test shows with Overwrite_File=1 and !overwriteOutput().
  s["Overwrite_File"] = f.overwriteOutput() ? "0" : "1";
  s["Show_Preview"] = f.livePreview() ? "1" : "0";
  return s;
}

}  // namespace

// Each test makes its own TempProgramPaths and FakeDialogs before building any window, so each
// works on a settings file and message list of its own.
class TestShellSettings : public QObject {
  Q_OBJECT
 private slots:
  // With no settings file, start-up writes one and creates the output folder. The file stores
  // Thread_Count=0 while the list shows "1".
  void firstStartWritesItsKeysInOrder() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    shell::Windows w = shell::CreateWindows();
    shell::ShowMainWindow(w);
    const QString out = paths.home() + "/Zantiv视频软件/输出";
    // The comparison is byte for byte, so the order of sections (OutPath, Skin, Options) and of
    // the keys within them is part of what is checked.
    QCOMPARE(QString::fromUtf8(ReadAll(paths.settingsFile())),
             "[OutPath]\nOutPath=" + out +
                 "\n[Skin]\nSetSkin=0\n[Options]\nThread_Count=0\nAfter_Done=0\nThread_Priority=3\nOverwrite_File="
                 "1\nShow_Preview=0\n");
    QVERIFY(QFileInfo(out).isDir());
    QCOMPARE(w.form1->settings().outputFolder(), out);
    QCOMPARE(w.form1->Video_OutPut_Folder_Edit->text(), out);
    QCOMPARE(w.form5->bsSkinComboBox2->currentText(), QString("1"));
    QCOMPARE(w.form5->threadPriority(), conversion::ThreadPriority::Normal);
    QCOMPARE(w.form5->afterDoneAction(), conversion::AfterDoneAction::OpenOutputFolder);
    QVERIFY(!w.form5->overwriteOutput());
    QVERIFY(!w.form5->livePreview());
    QVERIFY(!w.form1->livePreview());
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(w.form1->preview().bsSkinSlider1_down_UP, QString("UP"));
    QCOMPARE(w.form1->settings().bsSkinData1.SkinIndex(), 0);
  }

  // What a save cut off between writing and renaming leaves beside option.ini goes at the next
  // start; anything else in the folder, and a save another copy of the program may be making
  // now, stays.
  void startRemovesLeftoversOfInterruptedSaves_data() {
    // `directory` makes the entry a folder instead of a file, `ageSeconds` sets its modification
    // time back from now, and `removed` says whether start-up must delete it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    QTest::newRow("leftover") << "option.ini.zantiv-save.q3RtY0" << false << 3600 << true;
    QTest::newRow("leftover of a minute ago") << "option.ini.zantiv-save.aBcdeF" << false << 60 << true;
    QTest::newRow("leftover that reads like a word") << "option.ini.zantiv-save.backup" << false << 3600 << true;
    // Rows with age 0 stay, while the one-minute-old rows go, so a fresh file is treated as a save
    // still in progress.
    QTest::newRow("being saved now") << "option.ini.zantiv-save.AbC0EF" << false << 0 << false;
    // The mark alone is not enough: a suffix must follow it. After the mark, any suffix counts,
    // even "backup".
    QTest::newRow("mark without the random part") << "option.ini.zantiv-save" << false << 3600 << false;
    QTest::newRow("another file's leftover") << "options.ini.zantiv-save.q3RtY0" << false << 3600 << false;
    QTest::newRow("folder with the mark") << "option.ini.zantiv-save.q3RtY0" << true << 3600 << false;
    // What saves of earlier versions left: the file's name and six random letters.
    QTest::newRow("earlier leftover") << "option.ini.qWeRtY" << false << 3600 << true;
    QTest::newRow("earlier leftover of a minute ago") << "option.ini.aBcdeF" << false << 60 << true;
    QTest::newRow("earlier save being made now") << "option.ini.AbCDEF" << false << 0 << false;
    QTest::newRow("a user's backup") << "option.ini.backup" << false << 3600 << false;
    QTest::newRow("a user's BEFORE") << "option.ini.BEFORE" << false << 3600 << false;
    QTest::newRow("a user's Before") << "option.ini.Before" << false << 3600 << false;
    QTest::newRow("five letters") << "option.ini.abcde" << false << 3600 << false;
    QTest::newRow("seven letters") << "option.ini.abcdefg" << false << 3600 << false;
    QTest::newRow("digits") << "option.ini.ab12cd" << false << 3600 << false;
    QTest::newRow("backup") << "option.ini.bak" << false << 3600 << false;
    QTest::newRow("another file's") << "options.ini.abCdef" << false << 3600 << false;
    QTest::newRow("folder") << "option.ini.abCdef" << true << 3600 << false;
  }
  // Writes a valid option.ini with SetSkin=3 and, beside it, the entry under test, then starts the
  // program. It checks whether the entry survived and that the skin and the file's start still
  // come from option.ini.
  void startRemovesLeftoversOfInterruptedSaves() {
    QFETCH(QString, name);
    QFETCH(bool, directory);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    const QString settings = paths.settingsFile();
    QVERIFY(WriteAll(settings, "[Skin]\nSetSkin=3\n"));
    const QString leftover = QFileInfo(settings).dir().filePath(name);
    if (directory) {
      QVERIFY(QDir().mkpath(leftover));
    } else {
      // Holds a truncated copy, so if start-up read or renamed the leftover in place of
      // option.ini, the skin would not come out as 3.
      QVERIFY(WriteAll(leftover, "[Skin]\nSetSk"));
      QFile f(leftover);
      QVERIFY(f.open(QIODevice::ReadWrite));
      // setFileTime needs the file open. The time is moved `ageSeconds` into the past.
      QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    shell::Windows w = shell::CreateWindows();
    QCOMPARE(QFileInfo::exists(leftover), !removed);
    QCOMPARE(w.form1->settings().bsSkinData1.SkinIndex(), 3);
    QVERIFY(ReadAll(settings).startsWith("[Skin]\nSetSkin=3\n"));
  }

  // A file with broken section headers and junk bytes gives default controls and no message, and
  // the junk stays at the file's start.
  void garbageSettingsFileEndsInDefaults() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(), "\x01\x02 junk ]]] [\n===\n[Options\nThread_Count\n"));
    shell::Windows w = shell::CreateWindows();
    shell::ShowMainWindow(w);
    QCOMPARE(w.form1->settings().outputFolder(), paths.home() + "/Zantiv视频软件/输出");
    QCOMPARE(ControlState(*w.form5), (QMap<QString, QString>{{"Thread_Count", "1"},
                                                             {"After_Done", "0"},
                                                             {"Thread_Priority", "3"},
                                                             {"Overwrite_File", "1"},
                                                             {"Show_Preview", "0"}}));
    const QString file = QString::fromUtf8(ReadAll(paths.settingsFile()));
    QVERIFY(file.startsWith("\x01\x02 junk ]]] [\n"));  // what was there stays
    // Reading back "0" instead of the fallback "x" shows that start-up added a Show_Preview entry
    // that the ini reader can find under [Options].
    QCOMPARE(platform::IniFile(paths.settingsFile()).ReadString("Options", "Show_Preview", "x"), QString("0"));
    QVERIFY(dialogs.messages.isEmpty());
  }

  // Start-up runs every step even though nothing can be saved, and says so once.
  void unwritableSettingsFolderCompletesWithDefaults() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    // A plain file where the settings folder should be, so that folder can never be created.
    const QString blocker = paths.root() + "/not-a-folder";
    QVERIFY(WriteAll(blocker, "x"));
    // The settings folder becomes the blocker; the last test below shows the save path as blocker
    // + "/option.ini".
    platform::ProgramPaths::Override({blocker, paths.home(), {}});
    shell::Windows w = shell::CreateWindows();
    shell::ShowMainWindow(w);
    QCOMPARE(w.form1->settings().outputFolder(), paths.home() + "/Zantiv视频软件/输出");
    QCOMPARE(w.form1->preview().bsSkinSlider1_down_UP, QString("UP"));
    QCOMPARE(ControlState(*w.form5)["Thread_Priority"], QString("3"));
    // Exactly one warning, although every attempt to write the file during start-up fails.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, QString("warning"));
    QCOMPARE(dialogs.messages[0].caption, QString("ZantivWMA WAV音频转换器"));
    QVERIFY(dialogs.messages[0].text.contains(blocker));
  }

  void optionsReaderRepairsEachKey_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");  // "<missing>" drops the line
    QTest::addColumn<QString>("shown");   // the control state, in the file's terms
    QTest::addColumn<QString>("after");   // the value in the file afterwards

    // For each key: `listed` is a value the control offers, `outOfRange` is one it does not,
    // `defaultValue` is what the file holds after repair, and `defaultShown` is what the control
    // shows then. Only Thread_Count has the two defaults differ ("0" against "1").
    struct Key {
      const char* key;
      const char* listed;
      const char* outOfRange;
      const char* defaultValue;
      const char* defaultShown;
    };
    const Key keys[] = {{"Thread_Count", "7", "25", "0", "1"},
                        {"After_Done", "3", "4", "0", "0"},
                        {"Thread_Priority", "0", "9", "3", "3"},
                        {"Overwrite_File", "0", "2", "1", "1"},
                        {"Show_Preview", "1", "2", "0", "0"}};
    for (const Key& k : keys) {
      auto row = [&](const char* name, const QString& stored, const QString& shown, const QString& after) {
        QTest::addRow("%s %s", k.key, name) << k.key << stored << shown << after;
      };
      // Only the exact listed text survives. A blank, a leading zero, "Error" or a missing line is
      // replaced by the default; for example, Thread_Priority " 0" shows "3" and the file gets 3.
      row("listed", k.listed, k.listed, k.listed);
      row("empty", "", k.defaultShown, k.defaultValue);
      row("Error", "Error", k.defaultShown, k.defaultValue);
      row("missing", "<missing>", k.defaultShown, k.defaultValue);
      row("leading blank", QString(" ") + k.listed, k.defaultShown, k.defaultValue);
      row("leading zero", QString("0") + k.listed, k.defaultShown, k.defaultValue);
      row("out of range", k.outOfRange, k.defaultShown, k.defaultValue);
    }
    // Thread_Count 0 is not repaired, though the list shows "1". 19 is still in range while 25 is
    // not, and a word is rewritten as 0.
    QTest::addRow("Thread_Count 0 shows 1 and stays") << "Thread_Count"
                                                      << "0"
                                                      << "1"
                                                      << "0";
    QTest::addRow("Thread_Count 19") << "Thread_Count"
                                     << "19"
                                     << "19"
                                     << "19";
    QTest::addRow("Thread_Count a word") << "Thread_Count"
                                         << "four"
                                         << "1"
                                         << "0";
  }
  // Builds the file, then a TForm5 alone with a preview callback. It compares the control, the
  // file afterwards, and the callback against livePreview().
  void optionsReaderRepairsEachKey() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, after);
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    if (stored == "<missing>") {
      QVERIFY(WriteAll(paths.settingsFile(), OptionsFile({}, key)));
    } else {
      QVERIFY(WriteAll(paths.settingsFile(), OptionsFile({{key, stored}})));
    }
    bool preview = false;
    // `preview` starts false, so the comparison also holds if the form never calls back because
    // preview is off.
    shell::TForm5 form([&](bool on) { preview = on; });
    QCOMPARE(ControlState(form)[key], shown);
    QCOMPARE(platform::IniFile(paths.settingsFile()).ReadString("Options", key, "<none>"), after);
    QCOMPARE(preview, form.livePreview());
    // The other keys are read as stored.
    QCOMPARE(ControlState(form)["Overwrite_File"], key == "Overwrite_File" ? shown : QString("0"));
  }

  // The default OptionsFile stores Show_Preview=1 and Thread_Count=4; both must reach the main
  // window and the conversion count.
  void savedPreviewReachesTheEngineAtStartUp() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(), OptionsFile({})));
    shell::Windows w = shell::CreateWindows();
    shell::ShowMainWindow(w);
    QVERIFY(w.form1->livePreview());
    QCOMPARE(w.form5->simultaneousConversions(), 4);
  }

  // The existing file has an unknown Extra key and a [Skin] section after [Options]. Saving keeps
  // both in place and adds the keys that were missing after Extra, in the fixed order.
  void okWritesExactlyTheFiveKeys() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(),
                     "[OutPath]\nOutPath=/tmp\n[Options]\nThread_Count=0\nExtra=keep\n[Skin]\nSetSkin=5\n"));
    shell::TForm5 form([](bool) {});
    // Index 5 is saved as 6 because the list starts at "1"; likewise, index 3 gives 4 conversions
    // in the cancel test.
    form.bsSkinComboBox2->setCurrentIndex(5);
    form.bsSkinCheckRadioBox5->setChecked(true);
    form.bsSkinCheckRadioBox11->setChecked(true);
    form.bsSkinCheckRadioBox3->setChecked(true);
    form.bsSkinCheckRadioBox8->click();
    form.bsSkinButton6Click();
    QCOMPARE(QString::fromUtf8(ReadAll(paths.settingsFile())),
             QString("[OutPath]\nOutPath=/tmp\n[Options]\nThread_Count=6\nExtra=keep\nAfter_Done=3\nThread_Priority=2\n"
                     "Overwrite_File=0\nShow_Preview=1\n[Skin]\nSetSkin=5\n"));
  }

  // Cancel leaves the file alone while the changed controls stay in effect.
  void cancelKeepsTheFileButNotTheControls() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(), OptionsFile({})));
    // Starts true, so the false checked below can only come from the callback.
    bool preview = true;
    shell::TForm5 form([&](bool on) { preview = on; });
    const QByteArray before = ReadAll(paths.settingsFile());
    // With Show_Preview=1 stored, clicking box 8 turns preview off at once, before Cancel.
    form.bsSkinComboBox2->setCurrentIndex(3);
    form.bsSkinCheckRadioBox8->click();
    form.bsSkinButton1Click();
    QCOMPARE(ReadAll(paths.settingsFile()), before);
    QCOMPARE(form.simultaneousConversions(), 4);
    QVERIFY(!preview);
    QVERIFY(!form.livePreview());
  }

  void failedSaveOnOkIsReported() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    // The form is built before the override, so it reads its settings normally; only the save on
    // OK meets the blocked folder.
    shell::TForm5 form([](bool) {});
    const QString blocker = paths.root() + "/not-a-folder";
    QVERIFY(WriteAll(blocker, "x"));
    platform::ProgramPaths::Override({blocker, paths.home(), {}});
    form.bsSkinButton6Click();
    QCOMPARE(dialogs.messages.size(), 1);
    // The dialog text must match SettingsWriteReport exactly for the full option.ini path.
    QCOMPARE(dialogs.messages[0].text, shell::SettingsWriteReport::Message(blocker + "/option.ini"));
  }
};

QTEST_MAIN(TestShellSettings)
#include "tst_shell_settings.moc"
