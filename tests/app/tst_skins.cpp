// The skin in effect: start-up from [Skin] SetSkin, the skin dialog, and what the skin reaches.
#include <QFile>
#include <QtTest>

#include "platform/IniFile.h"
#include "platform/PictureListBox.h"
#include "shell/SkinStore.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/TestFiles.h"

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {


QString StoredSkin(const QString& settings) {
  return platform::IniFile(settings).ReadString("Skin", "SetSkin", "<none>");
}

}  // namespace

class TestSkins : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { qApp->setStyleSheet(QString()); }

  void startUpSkin_data() {
    QTest::addColumn<QString>("stored");  // "<missing>" leaves the key out
    QTest::addColumn<int>("inEffect");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("missing: repaired with 0") << "<missing>" << 0 << "0";
    QTest::newRow("empty") << "" << 0 << "0";
    QTest::newRow("Error") << "Error" << 0 << "0";
    QTest::newRow("1: the window's own") << "1" << 1 << "1";
    QTest::newRow("7") << "7" << 7 << "7";
    QTest::newRow("8 is ignored and kept") << "8" << 1 << "8";
    QTest::newRow("-1 is ignored and kept") << "-1" << 1 << "-1";
    QTest::newRow("a word is ignored and kept") << "blue" << 1 << "blue";
  }
  void startUpSkin() {
    QFETCH(QString, stored);
    QFETCH(int, inEffect);
    QFETCH(QString, storedAfter);
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QByteArray file = "[OutPath]\nOutPath=" + paths.home().toUtf8() + "\n";
    if (stored != "<missing>") file += "[Skin]\nSetSkin=" + stored.toUtf8() + "\n";
    QVERIFY(WriteAll(paths.settingsFile(), file));
    shell::TForm1 form;
    QCOMPARE(form.bsSkinData1.SkinIndex(), inEffect);
    QCOMPARE(qApp->styleSheet(), shell::SkinStore::StyleSheet(inEffect));
    QCOMPARE(StoredSkin(paths.settingsFile()), storedAfter);
  }

  void skinDialog_data() {
    QTest::addColumn<int>("answer");  // -1 = Cancel
    QTest::addColumn<int>("inEffect");
    QTest::newRow("OK on another skin") << 5 << 5;
    QTest::newRow("OK on the skin in effect") << 0 << 0;
    QTest::newRow("Cancel") << -1 << 0;
  }
  void skinDialog() {
    QFETCH(int, answer);
    QFETCH(int, inEffect);
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(), "[Skin]\nSetSkin=0\n"));
    shell::TForm1 form;
    dialogs.skinAnswers.push_back(answer);
    form.N23->trigger();
    QCOMPARE(dialogs.skinDialogStarts, QList<int>({0}));
    QCOMPARE(form.bsSkinData1.SkinIndex(), inEffect);
    QCOMPARE(StoredSkin(paths.settingsFile()), QString::number(inEffect));
  }

  // After an ignored value the dialog, even cancelled, writes the skin in effect.
  void dialogRepairsAnIgnoredValue() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    QVERIFY(WriteAll(paths.settingsFile(), "[Skin]\nSetSkin=8\n"));
    shell::TForm1 form;
    dialogs.skinAnswers.push_back(-1);
    form.N23Click();
    QCOMPARE(StoredSkin(paths.settingsFile()), QString("1"));
  }

  // Every skin restyles the window; the category and preset lists keep their own look.
  void skinsChangeTheWindowButNotThePictureLists() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    shell::TForm1 form;
    form.show();
    const QImage lists0 = form.bsSkinOfficeComboBox1->grab().toImage();
    const QImage window0 = form.grab().toImage();
    QSet<QString> looks;
    for (int i = 0; i < shell::SkinStore::Names().size(); ++i) {
      QVERIFY(!shell::SkinStore::StyleSheet(i).isEmpty());
      form.bsSkinData1.SetSkinIndex(i);
      QCOMPARE(form.bsSkinOfficeComboBox1->grab().toImage(), lists0);
      looks.insert(shell::SkinStore::StyleSheet(i));
    }
    QCOMPARE(looks.size(), shell::SkinStore::Names().size());
    form.bsSkinData1.SetSkinIndex(2);
    QVERIFY(form.grab().toImage() != window0);
  }
};

QTEST_MAIN(TestSkins)
#include "tst_skins.moc"
