#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/IniFile.h"
#include "support/TestFiles.h"

using testsupport::ReadAll;
using testsupport::WriteAll;

class TestIniFile : public QObject {
  Q_OBJECT
 private slots:
  void readFindsKeysWhateverTheirCase_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QByteArray file = "[Options]\nThread_Count=7\n; comment=9\n[OutPath]\r\nOutPath = /home/用户/输出 \r\n";
    QTest::newRow("exact") << file << "Options" << "Thread_Count" << "7";
    QTest::newRow("other case") << file << "options" << "THREAD_COUNT" << "7";
    QTest::newRow("crlf, utf-8, value kept as written") << file << "OutPath" << "outpath" << QString(" /home/用户/输出 ");
    QTest::newRow("comment is no key") << file << "Options" << "; comment" << "Error";
    QTest::newRow("key of another section") << file << "OutPath" << "Thread_Count" << "Error";
    QTest::newRow("missing section") << file << "Skin" << "SetSkin" << "Error";
    QTest::newRow("empty value") << QByteArray("[Skin]\nSetSkin=\n") << "Skin" << "SetSkin" << "";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Skin]\nSetSkin=3\n") << "Skin" << "SetSkin" << "3";
    QTest::newRow("garbage") << QByteArray("\x01\x02=\xff\n[[[\n=\n") << "Options" << "x" << "Error";
  }
  void readFindsKeysWhateverTheirCase() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    QVERIFY(WriteAll(path, content));
    QCOMPARE(platform::IniFile(path).ReadString(section, key, "Error"), expected);
  }

  void readOfMissingFileGivesDefault() {
    QTemporaryDir dir;
    QCOMPARE(platform::IniFile(dir.filePath("none.ini")).ReadString("A", "b", "Error"), QString("Error"));
  }

  void writeKeepsEveryOtherLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray() << "OutPath" << "OutPath" << "/a b/输出" << QByteArray("[OutPath]\nOutPath=/a b/输出\n");
    QTest::newRow("replace in place, other case")
        << QByteArray("; mine\n[options]\nTHREAD_COUNT=3\nAfter_Done=1\n\n[Skin]\nSetSkin=2\n") << "Options"
        << "Thread_Count" << "5" << QByteArray("; mine\n[options]\nThread_Count=5\nAfter_Done=1\n\n[Skin]\nSetSkin=2\n");
    QTest::newRow("new key goes to the end of its section, before the blank line")
        << QByteArray("[Options]\nA=1\n\n[Skin]\nSetSkin=2\n") << "Options" << "B" << "2"
        << QByteArray("[Options]\nA=1\nB=2\n\n[Skin]\nSetSkin=2\n");
    QTest::newRow("new section at the end") << QByteArray("[Options]\nA=1\n") << "Skin" << "SetSkin" << "0"
                                            << QByteArray("[Options]\nA=1\n[Skin]\nSetSkin=0\n");
    QTest::newRow("crlf file stays crlf") << QByteArray("[Options]\r\nA=1\r\n") << "Options" << "A" << "2"
                                          << QByteArray("[Options]\r\nA=2\r\n");
    QTest::newRow("lines in another encoding stay byte for byte")
        << QByteArray("; \xc4\xe3\xba\xc3\n[Options]\nA=1\nOld=\xb5\xe7\n") << "Options" << "A" << "2"
        << QByteArray("; \xc4\xe3\xba\xc3\n[Options]\nA=2\nOld=\xb5\xe7\n");
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[Skin]\nSetSkin=1\n") << "Skin" << "SetSkin"
                                          << "2" << QByteArray("\xEF\xBB\xBF[Skin]\nSetSkin=2\n");
    QTest::newRow("no final newline, new key")
        << QByteArray("[Options]\nA=1") << "Options" << "B" << "x" << QByteArray("[Options]\nA=1\nB=x\n");
  }
  void writeKeepsEveryOtherLine() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    if (!before.isEmpty()) WriteAll(path, before);
    QVERIFY(platform::IniFile(path).WriteString(section, key, value));
    QCOMPARE(ReadAll(path), after);
    QCOMPARE(platform::IniFile(path).ReadString(section, key, "Error"), value);
  }

  void writeRefusesWhatWouldBreakTheFile_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("line feed in value") << "OutPath" << "OutPath" << "/tmp/a\n[Skin]";
    QTest::newRow("carriage return in value") << "OutPath" << "OutPath" << "/tmp/a\rb";
    QTest::newRow("equals sign in key") << "Options" << "a=b" << "1";
    QTest::newRow("bracket in section") << "Op]tions" << "a" << "1";
    QTest::newRow("empty key") << "Options" << "" << "1";
  }
  void writeRefusesWhatWouldBreakTheFile() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    const QByteArray before = "[OutPath]\nOutPath=/x\n";
    QVERIFY(WriteAll(path, before));
    QVERIFY(!platform::IniFile(path).WriteString(section, key, value));
    QCOMPARE(ReadAll(path), before);
  }

  // A settings file that cannot be read is never replaced by one that holds a single key.
  void unreadableFileIsNotOverwritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    QVERIFY(QDir(dir.path()).mkdir("option.ini"));  // exists, cannot be read as a file
    QVERIFY(!platform::IniFile(path).WriteString("Options", "A", "1"));
    QVERIFY(QFileInfo(path).isDir());
  }

  void writeIntoUnwritableFolderFailsQuietly() {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing-folder/option.ini");
    QVERIFY(!platform::IniFile(path).WriteString("A", "b", "c"));
    QVERIFY(!QFile::exists(path));
  }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
