/*
 * Tests the helpers that name a conversion's output file. PresetTitleExtension reads an extension
 * out of a preset title, and NameWithExtension swaps a path's extension for a new one.
 * FreeOutputPath and FreeRenamedOutputPath pick a name in the output folder that clashes with
 * nothing, trying the plain name first and then appending _1, _2 and so on. A name counts as taken
 * if it exists on disk (unless overwriting is allowed), if it is another row's output name in
 * TakenOutputNames, or if it reaches a row's input, including through cleaned paths and symbolic
 * or hard links. FitFileName cuts a stem so the whole name stays within kMaxFileNameBytes.
 */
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
    // Swaps the placeholders for the fixture's "in" and "out" subfolders inside the temporary
    // root.
    return text.replace("$IN", root.filePath("in")).replace("$OUT", root.filePath("out"));
  }
  // The rows of a job list with these output names and inputs.
  static presets::TakenOutputNames Rows(const QStringList& outputNames, const QStringList& inputs,
                                        const QTemporaryDir& root) {
    // Builds the job-list state as TakenOutputNames: the output names other rows hold, plus their
    // inputs with placeholders expanded.
    presets::TakenOutputNames rows;
    for (const QString& n : outputNames) rows.addOutputName(n);
    for (const QString& i : inputs) rows.addInput(Expand(i, root));
    return rows;
  }
  static bool Touch(const QString& path) {
    QFile f(path);
    // Creates an empty file or truncates an existing one. Returns false only when the file cannot
    // be opened for writing.
    return f.open(QIODevice::WriteOnly);
  }

 private slots:
  void presetTitleExtension_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");
    QTest::newRow("three letters") << "MP3 - MPEG Layer-3音频格式(*.mp3)"
                                   << ".mp3";
    QTest::newRow("flac") << "FLAC-音频格式(*.flac)"
                          << ".flac";
    QTest::newRow("aiff") << "AIFF - 音频交换文件格式(*.aiff)"
                          << ".aiff";
    QTest::newRow("ra") << "RA - RealAudio音频格式(*.ra)"
                        << ".ra";
    QTest::newRow("rm") << "RM(*.rm)"
                        << ".rm";
    QTest::newRow("mpeg") << "MPEG(*.mpeg)"
                          << ".mpeg";
    QTest::newRow("lac with a second bracket") << "ALAC(*.lac))"
                                               << ".alac";
    QTest::newRow("case counts") << "FLAC(*.FLAC)"
                                 << "FLAC";
    // A pattern with nothing after the dot yields an empty extension.
    QTest::newRow("too short") << "(*.)"
                               << "";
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
    QTest::newRow("path") << "/media/clip.avi"
                          << ".mp4"
                          << "clip.mp4";
    QTest::newRow("several dots") << "/media/a.b.c.mkv"
                                  << ".mp4"
                                  << "a.b.c.mp4";
    QTest::newRow("no dot") << "/media/clip"
                            << ".mp4"
                            << "clip.mp4";
    // A leading dot is part of the name, not the start of an extension. So ".clip" only gains
    // ".mp4", and ".clip.avi" loses just ".avi".
    QTest::newRow("hidden file") << "/media/.clip"
                                 << ".mp4"
                                 << ".clip.mp4";
    QTest::newRow("hidden file with extension") << "/media/.clip.avi"
                                                << ".mp4"
                                                << ".clip.mp4";
    // Only the last path component is considered, so a dot in a folder name is ignored.
    QTest::newRow("dot only in the folder") << "/media/v1.0/clip"
                                            << ".mp4"
                                            << "clip.mp4";
    QTest::newRow("colon and backslash are name characters") << "/media/a:b\\c.avi"
                                                             << ".mp4"
                                                             << "a:b\\c.mp4";
    // Row names arrive without a folder and are handled the same way.
    QTest::newRow("row name numbered") << "clip_1.avi"
                                       << ".flac"
                                       << "clip_1.flac";
    QTest::newRow("row name two dots") << "a.b.avi"
                                       << ".flac"
                                       << "a.b.flac";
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
    QTest::newRow("plain and _1 taken") << clip << QStringList{"clip.mp4", "clip_1.mp4"} << none << false << none
                                        << none << "clip_2.mp4";
    // Numbers are tried from 1 upward, and the first free one wins. Here clip_1 is used even
    // though clip_2 is taken.
    QTest::newRow("first free number") << clip << QStringList{"clip.mp4", "clip_2.mp4"} << none << false << none << none
                                       << "clip_1.mp4";
    // A numbered file alone does not block the plain name.
    QTest::newRow("numbers only when plain taken")
        << clip << QStringList{"clip_1.mp4"} << none << false << none << none << "clip.mp4";
    QTest::newRow("overwrite an existing file")
        << clip << QStringList{"clip.mp4"} << none << true << none << none << "clip.mp4";
    // A folder with the output's name does not make the name taken.
    QTest::newRow("a folder leaves the name free")
        << clip << none << QStringList{"clip.mp4"} << false << none << none << "clip.mp4";
    QTest::newRow("several dots numbered")
        << "$IN/a.b.c.mkv" << QStringList{"a.b.c.mp4"} << none << false << none << none << "a.b.c_1.mp4";
    QTest::newRow("input without extension") << "$IN/clip" << none << none << false << none << none << "clip.mp4";
    QTest::newRow("Linux name with colon and backslash")
        << "$IN/a:b\\c.avi" << QStringList{"a:b\\c.mp4"} << none << false << none << none << "a:b\\c_1.mp4";
    // Another row's output name is taken whatever folder that row's input sits in.
    QTest::newRow("another row's output") << "$IN/other/clip.wmv" << none << none << false << QStringList{"clip.mp4"}
                                          << QStringList{clip} << "clip_1.mp4";
    // The clash checks add up: clip.mp4 is held by a row and clip_1.mp4 by a file on disk, so
    // clip_2 follows.
    QTest::newRow("row output and disk together")
        << clip << QStringList{"clip_1.mp4"} << none << false << QStringList{"clip.mp4"} << none << "clip_2.mp4";
    // Overwriting only frees names held by files on disk. A name another row holds stays taken.
    QTest::newRow("another row's output even when overwriting")
        << clip << none << none << true << QStringList{"clip.mp4"} << none << "clip_1.mp4";
    // A row's input name does not clash with its output name, because here they differ (clip.avi
    // versus clip.mp4).
    QTest::newRow("a row's input is not its output")
        << clip << none << none << false << QStringList{"clip.avi"} << QStringList{clip} << "clip.mp4";
    QTest::newRow("another row's input even when overwriting")
        << clip << QStringList{"clip.mp4"} << none << true << none << QStringList{"$OUT/clip.mp4"} << "clip_1.mp4";
    // Row inputs are compared after their paths are cleaned. "$OUT/./sub/../clip.mp4" therefore
    // reaches the same file and blocks it.
    QTest::newRow("another row's input, written unclean") << clip << QStringList{"clip.mp4"} << none << true << none
                                                          << QStringList{"$OUT/./sub/../clip.mp4"} << "clip_1.mp4";
    // An input that already sits at the plain output path is never overwritten by its own output.
    QTest::newRow("own input in the output folder")
        << "$OUT/clip.mp4" << QStringList{"clip.mp4"} << none << true << none << none << "clip_1.mp4";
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
    // "in/other" gives the row whose input lies in a different folder somewhere to live.
    QVERIFY(QDir(root.path()).mkpath("in/other") && QDir(root.path()).mkpath("out"));
    for (const QString& f : filesInOut) QVERIFY(Touch(out.filePath(f)));
    for (const QString& d : foldersInOut) QVERIFY(out.mkdir(d));

    const presets::TakenOutputNames rows = Rows(otherOutputs, rowInputs, root);
    presets::OutputNameRules rules;
    rules.overwriteExisting = overwrite;
    rules.rows = &rows;
    const QString path = presets::FreeOutputPath(out.path(), Expand(input, root), ".mp4", rules);
    // The result is the full path in the output folder, not just the file name.
    QCOMPARE(path, out.filePath(expected));
  }

  // A name that reaches an input through a link is that input; a link leading nowhere is taken.
  void linksOnTheWay_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<QString>("expected");
    // Writing through this link would overwrite the input, so the name counts as taken even when
    // overwriting.
    QTest::newRow("symbolic link to the input") << true << "$IN/clip.avi"
                                                << "clip_1.mp4";
    // A link that leads nowhere still occupies the name, and without overwriting it counts as
    // taken.
    QTest::newRow("link leading nowhere") << false << "$IN/missing.mp4"
                                          << "clip_1.mp4";
    // A link to a file that is not an input behaves like any existing file and may be overwritten.
    QTest::newRow("link to another file, overwriting") << true << "$IN/other.mp4"
                                                       << "clip.mp4";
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
    // The link is created at the plain output name, so the name itself exists on disk in every
    // case.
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
    // ::link makes a hard link, giving the output name the same file as the row's input. A
    // comparison by path alone could not see that they are one file.
    QCOMPARE(
        ::link(QFile::encodeName(rowInput).constData(), QFile::encodeName(Expand("$OUT/clip.mp4", root)).constData()),
        0);
    presets::TakenOutputNames rows;
    rows.addInput(rowInput);
    presets::OutputNameRules rules;
    rules.overwriteExisting = true;
    rules.rows = &rows;
    QCOMPARE(presets::FreeOutputPath(Expand("$OUT", root), Expand("$IN/clip.avi", root), ".mp4", rules),
             Expand("$OUT/clip_1.mp4", root));
  }

  // Rows come and go one by one: a name two rows hold stays taken until both let it go, and the
  // row being renamed never counts against itself.
  void takenNamesFollowTheRows() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString out = root.filePath("out");
    presets::TakenOutputNames rows;
    presets::OutputNameRules rules;
    rules.overwriteExisting = true;
    rules.rows = &rows;
    // FreeRenamedOutputPath takes the wanted name directly rather than an input path. Only the
    // file name part of the result is compared.
    const auto freeName = [&](const QString& name) {
      return QFileInfo(presets::FreeRenamedOutputPath(out, name, ".mp4", rules)).fileName();
    };
    rows.addOutputName("movie.mp4");
    // Names are counted per row, so adding the same name twice means two rows hold it.
    rows.addOutputName("movie.mp4");
    QCOMPARE(freeName("movie.mp4"), QString("movie_1.mp4"));
    // ownOutputName takes away one holder: the row being renamed does not count against itself.
    rules.ownOutputName = "movie.mp4";
    QCOMPARE(freeName("movie.mp4"), QString("movie_1.mp4"));  // the other row still has it
    rows.removeOutputName("movie.mp4");
    QCOMPARE(freeName("movie.mp4"), QString("movie.mp4"));  // only the row itself has it
    rules.ownOutputName.clear();
    QCOMPARE(freeName("movie.mp4"), QString("movie_1.mp4"));
    rows.removeOutputName("movie.mp4");
    // Removing more times than the name was added leaves its count at zero and does not go
    // negative.
    rows.removeOutputName("movie.mp4");  // letting go of a name no row has changes nothing
    QCOMPARE(freeName("movie.mp4"), QString("movie.mp4"));

    rows.addInput(out + "/./movie.mp4");
    // These two inputs spell the same path differently. The removals below use yet other spellings
    // that clean to the same path.
    rows.addInput(out + "/movie.mp4");
    QCOMPARE(freeName("movie.mp4"), QString("movie_1.mp4"));
    rows.removeInput(out + "/movie.mp4");
    // One of the two holders is still left, so the name stays taken.
    QCOMPARE(freeName("movie.mp4"), QString("movie_1.mp4"));
    rows.removeInput(out + "/sub/../movie.mp4");
    QCOMPARE(freeName("movie.mp4"), QString("movie.mp4"));
    rows.addOutputName("movie.mp4");
    // clear drops both output names and inputs.
    rows.clear();
    QCOMPARE(freeName("movie.mp4"), QString("movie.mp4"));
  }

  // Every name tried fits the file system's 255 bytes: the stem is cut at a character boundary
  // before the number and the extension, and the name can be written.
  void namesStayWithinTheFileSystemLimit_data() {
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("plainExists");
    QTest::addColumn<int>("keptCharacters");
    const QString ascii251(251, 'a');
    // 251 bytes plus ".mp3" is 255, which fits the limit exactly, so the whole stem is kept.
    QTest::newRow("251 bytes, plain free") << ascii251 << ".mp3" << false << 251;
    // "_1.mp3" needs 6 bytes, which leaves 249 for the stem.
    QTest::newRow("251 bytes, plain taken") << ascii251 << ".mp3" << true << 249;
    // ".flac" needs 5 bytes, which leaves 250 of the 252.
    QTest::newRow("longer extension than the input's") << QString(252, 'b') << ".flac" << false << 250;
    // 84 characters of three bytes: 252 bytes; "_1.mp4" leaves room for 249, that is 83 characters.
    QTest::newRow("CJK cut between characters") << QString(84, QChar(0x89C6)) << ".mp4" << true << 83;
    // Two-byte characters and one four-byte one at the cut.
    QTest::newRow("a four-byte character at the cut")
        << QString(123, QChar(0x00E9)) + QString::fromUcs4(U"\U0001F600") << ".mp4" << true << 123;
  }
  // In every case the name must fit the byte limit, cut only between characters, end with the
  // expected tail, and keep a prefix of the original stem.
  void namesStayWithinTheFileSystemLimit() {
    QFETCH(QString, stem);
    QFETCH(QString, extension);
    QFETCH(bool, plainExists);
    QFETCH(int, keptCharacters);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath("in") && QDir(root.path()).mkpath("out"));
    const QString out = root.filePath("out");
    // The plain name is computed with FitFileName so the file touched is exactly the first name
    // FreeOutputPath will try.
    const QString plain = presets::FitFileName(stem, extension);
    if (plainExists) QVERIFY(Touch(QDir(out).filePath(plain)));

    // Default rules are used: no overwriting and no rows.
    const QString path = presets::FreeOutputPath(out, root.filePath("in/" + stem + ".avi"), extension, {});
    const QString name = QFileInfo(path).fileName();
    QVERIFY2(name.toUtf8().size() <= presets::kMaxFileNameBytes, qPrintable(QString::number(name.toUtf8().size())));
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name);  // no character was cut in half
    // "_1" is part of the tail only when the plain name was already taken.
    const QString tail = plainExists ? "_1" + extension : extension;
    QVERIFY(name.endsWith(tail));
    const QString kept = name.left(name.size() - tail.size());
    QVERIFY(stem.startsWith(kept));
    // Characters are counted as code points, so the four-byte character counts as one. In that
    // case, 123 two-byte characters take 246 bytes, and adding the 4-byte character would reach
    // 250, more than the 249 left beside "_1.mp4", so it is dropped.
    QCOMPARE(static_cast<int>(kept.toUcs4().size()), keptCharacters);
    // Creating the file proves the file system accepts the name.
    QVERIFY2(Touch(path), "the name is one the file system takes");
  }
};

QTEST_GUILESS_MAIN(TestOutputNaming)
#include "tst_output_naming.moc"
