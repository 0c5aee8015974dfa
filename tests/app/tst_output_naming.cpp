#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "presets/OutputNaming.h"
#include "presets/PresetTitleExtension.h"

class TestOutputNaming : public QObject {
  Q_OBJECT

 private:
  // $IN and $OUT in a case's texts stand for the fixture's input and output folders.
  static QString Expand(QString text, const QTemporaryDir& root) {
    return text.replace("$IN", root.filePath("in")).replace("$OUT", root.filePath("out"));
  }
  static QSet<QString> ExpandAll(const QStringList& texts, const QTemporaryDir& root) {
    QSet<QString> out;
    for (const QString& t : texts) out.insert(Expand(t, root));
    return out;
  }
  static bool Touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
  }

 private slots:
  void presetTitleExtension_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");
    QTest::newRow("three letters") << "MP3 - MPEG Layer-3音频格式(*.mp3)" << ".mp3";
    QTest::newRow("flac") << "FLAC-音频格式(*.flac)" << ".flac";
    QTest::newRow("aiff") << "AIFF - 音频交换文件格式(*.aiff)" << ".aiff";
    QTest::newRow("ra") << "RA - RealAudio音频格式(*.ra)" << ".ra";
    QTest::newRow("rm") << "RM(*.rm)" << ".rm";
    QTest::newRow("mpeg") << "MPEG(*.mpeg)" << ".mpeg";
    QTest::newRow("lac with a second bracket") << "ALAC(*.lac))" << ".alac";
    QTest::newRow("case counts") << "FLAC(*.FLAC)" << "FLAC";
    QTest::newRow("too short") << "(*.)" << "";
  }
  void presetTitleExtension() {
    QFETCH(QString, title);
    QFETCH(QString, extension);
    QCOMPARE(presets::PresetTitleExtension(title), extension);
  }

  void nameWithExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    QTest::newRow("path") << "/media/clip.avi" << ".mp4" << "clip.mp4";
    QTest::newRow("several dots") << "/media/a.b.c.mkv" << ".mp4" << "a.b.c.mp4";
    QTest::newRow("no dot") << "/media/clip" << ".mp4" << "clip.mp4";
    QTest::newRow("hidden file") << "/media/.clip" << ".mp4" << ".clip.mp4";
    QTest::newRow("hidden file with extension") << "/media/.clip.avi" << ".mp4" << ".clip.mp4";
    QTest::newRow("dot only in the folder") << "/media/v1.0/clip" << ".mp4" << "clip.mp4";
    QTest::newRow("colon and backslash are name characters") << "/media/a:b\\c.avi" << ".mp4" << "a:b\\c.mp4";
    QTest::newRow("row name numbered") << "clip_1.avi" << ".flac" << "clip_1.flac";
    QTest::newRow("row name two dots") << "a.b.avi" << ".flac" << "a.b.flac";
  }
  void nameWithExtension() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, result);
    QCOMPARE(presets::NameWithExtension(name, extension), result);
  }

  void freeOutputPath_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("filesInOut");
    QTest::addColumn<QStringList>("foldersInOut");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("otherOutputs");
    QTest::addColumn<QStringList>("rowInputs");
    QTest::addColumn<QString>("expected");
    const QStringList none;
    const QString clip = "$IN/clip.avi";
    QTest::newRow("plain name free") << clip << none << none << false << none << none << "clip.mp4";
    QTest::newRow("plain taken") << clip << QStringList{"clip.mp4"} << none << false << none << none << "clip_1.mp4";
    QTest::newRow("plain and _1 taken") << clip << QStringList{"clip.mp4", "clip_1.mp4"} << none << false << none << none
                                        << "clip_2.mp4";
    QTest::newRow("first free number") << clip << QStringList{"clip.mp4", "clip_2.mp4"} << none << false << none << none
                                       << "clip_1.mp4";
    QTest::newRow("numbers only when plain taken") << clip << QStringList{"clip_1.mp4"} << none << false << none << none
                                                   << "clip.mp4";
    QTest::newRow("overwrite an existing file") << clip << QStringList{"clip.mp4"} << none << true << none << none
                                                << "clip.mp4";
    QTest::newRow("a folder leaves the name free") << clip << none << QStringList{"clip.mp4"} << false << none << none
                                                   << "clip.mp4";
    QTest::newRow("several dots numbered") << "$IN/a.b.c.mkv" << QStringList{"a.b.c.mp4"} << none << false << none
                                           << none << "a.b.c_1.mp4";
    QTest::newRow("input without extension") << "$IN/clip" << none << none << false << none << none << "clip.mp4";
    QTest::newRow("Linux name with colon and backslash")
        << "$IN/a:b\\c.avi" << QStringList{"a:b\\c.mp4"} << none << false << none << none << "a:b\\c_1.mp4";
    QTest::newRow("another row's output") << "$IN/other/clip.wmv" << none << none << false << QStringList{"$OUT/clip.mp4"}
                                          << QStringList{clip} << "clip_1.mp4";
    QTest::newRow("row output and disk together") << clip << QStringList{"clip_1.mp4"} << none << false
                                                  << QStringList{"$OUT/clip.mp4"} << none << "clip_2.mp4";
    QTest::newRow("another row's output even when overwriting")
        << clip << none << none << true << QStringList{"$OUT/clip.mp4"} << none << "clip_1.mp4";
    QTest::newRow("another row's input even when overwriting")
        << clip << QStringList{"clip.mp4"} << none << true << none << QStringList{"$OUT/clip.mp4"} << "clip_1.mp4";
    QTest::newRow("another row's input, written unclean")
        << clip << QStringList{"clip.mp4"} << none << true << none << QStringList{"$OUT/./sub/../clip.mp4"}
        << "clip_1.mp4";
    QTest::newRow("own input in the output folder") << "$OUT/clip.mp4" << QStringList{"clip.mp4"} << none << true << none
                                                    << none << "clip_1.mp4";
  }
  void freeOutputPath() {
    QFETCH(QString, input);
    QFETCH(QStringList, filesInOut);
    QFETCH(QStringList, foldersInOut);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, otherOutputs);
    QFETCH(QStringList, rowInputs);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir out(root.filePath("out"));
    QVERIFY(QDir(root.path()).mkpath("in/other") && QDir(root.path()).mkpath("out"));
    for (const QString& f : filesInOut) QVERIFY(Touch(out.filePath(f)));
    for (const QString& d : foldersInOut) QVERIFY(out.mkdir(d));

    presets::OutputNameRules rules;
    rules.overwriteExisting = overwrite;
    rules.otherRowsOutputPaths = ExpandAll(otherOutputs, root);
    rules.rowsInputPaths = ExpandAll(rowInputs, root);
    const QString path = presets::FreeOutputPath(out.path(), Expand(input, root), ".mp4", rules);
    QCOMPARE(path, out.filePath(expected));
  }

  // A name that reaches an input through a link is that input; a link leading nowhere is taken.
  void linksOnTheWay_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<QString>("expected");
    QTest::newRow("symbolic link to the input") << true << "$IN/clip.avi" << "clip_1.mp4";
    QTest::newRow("link leading nowhere") << false << "$IN/missing.mp4" << "clip_1.mp4";
    QTest::newRow("link to another file, overwriting") << true << "$IN/other.mp4" << "clip.mp4";
  }
  void linksOnTheWay() {
    QFETCH(bool, overwrite);
    QFETCH(QString, linkTarget);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("in") && QDir(root.path()).mkpath("out"));
    const QString input = Expand("$IN/clip.avi", root);
    QVERIFY(Touch(input));
    QVERIFY(Touch(Expand("$IN/other.mp4", root)));
    QVERIFY(QFile::link(Expand(linkTarget, root), Expand("$OUT/clip.mp4", root)));

    presets::OutputNameRules rules;
    rules.overwriteExisting = overwrite;
    QCOMPARE(presets::FreeOutputPath(Expand("$OUT", root), input, ".mp4", rules), Expand("$OUT/" + expected, root));
  }

  void hardLinkToAnInputIsThatInput() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("in") && QDir(root.path()).mkpath("out"));
    const QString rowInput = Expand("$IN/clip.mp4", root);
    QVERIFY(Touch(rowInput));
    QCOMPARE(::link(QFile::encodeName(rowInput).constData(), QFile::encodeName(Expand("$OUT/clip.mp4", root)).constData()), 0);
    presets::OutputNameRules rules;
    rules.overwriteExisting = true;
    rules.rowsInputPaths = {rowInput};
    QCOMPARE(presets::FreeOutputPath(Expand("$OUT", root), Expand("$IN/clip.avi", root), ".mp4", rules),
             Expand("$OUT/clip_1.mp4", root));
  }
};

QTEST_GUILESS_MAIN(TestOutputNaming)
#include "tst_output_naming.moc"
