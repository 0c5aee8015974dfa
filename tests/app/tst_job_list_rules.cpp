// The job list's widget-free rules: the open dialogs' file types, the folder listing, the rename
// text check, task numbers after a removal and the settings-to-output-options mapping.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/conversion/EngineOptions.h"
#include "joblist/FolderListing.h"
#include "joblist/InputFilters.h"
#include "joblist/OutputOptionsFromSettings.h"
#include "joblist/RowEdits.h"
#include "presets/CurrentSettings.h"

namespace {

// True when `fileName` (a name without folder) matches one of the entry's translated patterns as a
// wildcard, case-sensitively: the translated pattern carries both cases itself.
bool FilterMatches(const joblist::InputFilter& filter, const QString& fileName) {
  // Each translated pattern becomes an anchored expression through wildcardToRegularExpression, so
  // the whole name must match: "clip.avi.txt" fails against the avi pattern even though ".avi"
  // appears inside it.
  for (const QString& pattern : joblist::CaseInsensitivePatterns(filter.mask)) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
    if (re.match(fileName).hasMatch()) return true;
  }
  return false;
}

// Creates or truncates the file and writes one byte, giving true only when the open works and
// exactly one byte is written, so each QVERIFY around it stops the test at the first failure.
bool Touch(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

}  // namespace

// Each private slot is a test that QTEST_MAIN runs; a slot ending in _data fills the rows that the
// slot of the same name without the suffix reads with QFETCH or QTEST.
class TestJobListRules : public QObject {
  Q_OBJECT
 private slots:
  // The tests below reach entries by index (0 all, 1 supported, 2 video, 3 audio, 4 avi, 12 3gpp,
  // 26 dvr-ms, 37 flac, 41 aiff), so these checks pin the count and order those indices rely on.
  void filterListKeepsItsNamesAndOrder() {
    const auto& filters = joblist::InputFilters();
    QCOMPARE(filters.size(), 42);
    QCOMPARE(filters.first().name, QString("所有文件格式 (*.*)"));
    QCOMPARE(filters[3].name, QString("支持的音频文件格式"));
    QCOMPARE(filters[26].name, QString("微软数字视频格式( *.dvr-ms)"));
    // The flac name holds U+3000, the full-width ideographic space, which the dialog test expects
    // to see as a plain blank.
    QCOMPARE(filters[37].name, QString("Flac无损压缩音频格式\u3000(*.flac)"));
    // The mask has a blank after the semicolon; the aiff match rows check that this blank does not
    // spoil the second pattern.
    QCOMPARE(filters[41].mask, QString("*.aif; *.aiff"));
    // The audio entry offers exactly its 19 types, whatever letter case the pattern had.
    QCOMPARE(joblist::CaseInsensitivePatterns(filters[3].mask).size(), 19);
    // Repeats that only differ in case ("*.MKV" and "*.mkv") are offered once.
    const QStringList both = joblist::CaseInsensitivePatterns(filters[1].mask);
    // The translation puts each letter in a bracket of both cases and leaves digits and the dot
    // alone, e.g. "*.m4v" becomes "*.[mM]4[vV]".
    QCOMPARE(both.count("*.[mM][kK][vV]"), 1);
    QCOMPARE(both.count("*.[mM]4[vV]"), 1);
  }

  // Each row holds an index into InputFilters, a name without folder and whether FilterMatches
  // must accept it.
  void filterMatchesNamesInEveryLetterCase_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("matches");
    // Entry 0 must accept every name, including ones with no dot at all and ones that start with a
    // dot.
    QTest::newRow("all: name without a dot") << 0 << "README" << true;
    QTest::newRow("all: hidden name") << 0 << ".profile" << true;
    QTest::newRow("all: any extension") << 0 << "notes.txt" << true;
    QTest::newRow("supported: upper-case mask, lower-case name") << 1 << "clip.avi" << true;
    QTest::newRow("supported: mixed case") << 1 << "Clip.Mkv" << true;
    QTest::newRow("supported: audio type") << 1 << "song.FLAC" << true;
    QTest::newRow("supported: text file") << 1 << "notes.txt" << false;
    // Because the match covers the whole name, an extension found only in the middle of it does
    // not count.
    QTest::newRow("supported: extension only inside") << 1 << "clip.avi.txt" << false;
    QTest::newRow("supported: no dot") << 1 << "avi" << false;
    QTest::newRow("video: audio type") << 2 << "song.mp3" << false;
    QTest::newRow("video: h264 raw") << 2 << "raw.H264" << true;
    QTest::newRow("audio: mp3") << 3 << "song.MP3" << true;
    QTest::newRow("audio: ac3") << 3 << "film.ac3" << true;
    // dts is not among the audio entry's 19 types, so an audio-looking name can still be refused.
    QTest::newRow("audio: dts is not among them") << 3 << "film.dts" << false;
    QTest::newRow("audio: video type") << 3 << "clip.avi" << false;
    QTest::newRow("avi: upper-case name") << 4 << "CLIP.AVI" << true;
    QTest::newRow("3gpp: long extension") << 12 << "phone.3GPP" << true;
    QTest::newRow("dvr-ms: hyphen kept") << 26 << "show.DVR-MS" << true;
    QTest::newRow("dvr-ms: other name") << 26 << "show.dvrms" << false;
    QTest::newRow("flac after the wide space") << 37 << "x.Flac" << true;
    QTest::newRow("aiff: blank after the separator") << 41 << "a.AIFF" << true;
    QTest::newRow("aiff: short form") << 41 << "a.aif" << true;
    // "*.aif" does not match "a.aifc", since the expression is anchored at the end of the name.
    QTest::newRow("aiff: aifc is another type") << 41 << "a.aifc" << false;
  }
  // Looks up the entry by the row's index and compares FilterMatches against the expected flag.
  void filterMatchesNamesInEveryLetterCase() {
    QFETCH(int, entry);
    QFETCH(QString, fileName);
    QFETCH(bool, matches);
    QCOMPARE(FilterMatches(joblist::InputFilters()[entry], fileName), matches);
  }

  // The file dialog reads each entry back as its exact name and the translated patterns.
  void fileDialogShowsNamesAndMatchesTranslatedPatterns() {
    // The non-native Qt dialog is forced so that its child widgets and model exist for findChild
    // to reach.
    QFileDialog d;
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    // With details hidden, the combo shows each filter without its appended pattern list, so its
    // text can be compared with the entry's own name.
    d.setOption(QFileDialog::HideNameFilterDetails, true);
    d.setNameFilters(joblist::DialogNameFilters());
    // "fileTypeCombo" and "qt_filesystem_model" are the object names of the widget dialog's own
    // children; QVERIFY ends the test if either is not found.
    const auto* types = d.findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(types);
    QCOMPARE(types->count(), 42);
    const auto* model = d.findChild<QFileSystemModel*>("qt_filesystem_model");
    QVERIFY(model);
    for (int i : {0, 3, 26, 37, 41}) {
      const joblist::InputFilter& f = joblist::InputFilters()[i];
      // The dialog simplifies blanks, so the wide space of the flac entry shows as a plain one.
      QCOMPARE(types->itemText(i), f.name.simplified());
      // Selecting a filter by its full dialog string makes the dialog pass that filter's patterns
      // to its file-system model, whose nameFilters must then equal the translated patterns.
      d.selectNameFilter(joblist::DialogNameFilter(f));
      QCOMPARE(model->nameFilters(), joblist::CaseInsensitivePatterns(f.mask));
    }
    // After the loop, entry 41 is still selected, and its mask "*.aif; *.aiff" arrives as two
    // translated patterns with the blank after the semicolon gone.
    QCOMPARE(model->nameFilters(), QStringList() << "*.[aA][iI][fF]"
                                                 << "*.[aA][iI][fF][fF]");
  }

  // The folder holds regular files, a hidden file, a subfolder, a folder with a file extension, a
  // working and a dangling link, a named pipe and a socket, and only the regular files at top
  // level may be listed.
  void folderListingHoldsTheFolderFilesSortedByName() {
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Mixed case pins the order: ".hidden.mp4" and "C.wav" come before "a.txt" because '.' and 'C'
    // sort below 'a' by character code.
    for (const char* name : {"b.mp4", "a.txt", "C.wav", ".hidden.mp4", "noextension"}) QVERIFY(Touch(d.filePath(name)));
    QVERIFY(d.mkdir("sub"));
    QVERIFY(Touch(d.filePath("sub/inner.mp4")));
    QVERIFY(d.mkdir("folder.mp4"));
    // The link points to a regular file and is listed, while "dangling.mp4" points to "gone.mp4",
    // which is never created.
    QVERIFY(QFile::link(d.filePath("b.mp4"), d.filePath("link.mp4")));
    QVERIFY(QFile::link(d.filePath("gone.mp4"), d.filePath("dangling.mp4")));
    // mkfifo makes a named pipe with owner read and write rights: neither a regular file nor a
    // folder.
    QCOMPARE(mkfifo(QFile::encodeName(d.filePath("pipe.mp4")).constData(), 0600), 0);
    // A socket file, as a running program leaves one behind.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(s >= 0);
    // Zero-initialised, so sun_path still ends in a zero after the path is copied in.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(d.filePath("sock.mp4"));
    // The path must leave room in sun_path for the ending zero; a long temporary path fails here
    // instead of binding a cut-off name.
    QVERIFY(socketPath.size() < static_cast<qsizetype>(sizeof(addr.sun_path)));
    memcpy(addr.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
    // A successful bind creates the socket file, and closing the descriptor afterwards leaves that
    // file in the folder.
    QCOMPARE(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    close(s);

    // Paths are the folder joined with each name, and "sub/inner.mp4" is absent, so the listing
    // does not descend into subfolders.
    const QStringList expected = {d.filePath(".hidden.mp4"), d.filePath("C.wav"),    d.filePath("a.txt"),
                                  d.filePath("b.mp4"),       d.filePath("link.mp4"), d.filePath("noextension")};
    QStringList leftOut;
    // The optional leftOut list receives the full paths of skipped entries that are not folders,
    // in name order.
    const auto listed = joblist::GetFilenames(dir.path(), &leftOut);
    QVERIFY(listed);
    QCOMPARE(*listed, expected);
    // What is left out, but for the folders, is named so that the add can log why.
    QCOMPARE(leftOut, QStringList({d.filePath("dangling.mp4"), d.filePath("pipe.mp4"), d.filePath("sock.mp4")}));
    // A trailing slash must give the same paths, with no doubled separator.
    const auto withSlash = joblist::GetFilenames(dir.path() + "/");
    QVERIFY(withSlash);
    QCOMPARE(*withSlash, expected);
  }

  // A missing result for an empty path, a missing path or a file, but a present empty list for an
  // empty folder, lets callers tell "no folder" from "no files".
  void folderListingOfNoFolder() {
    QTemporaryDir dir;
    QVERIFY(!joblist::GetFilenames(QString()));
    QVERIFY(!joblist::GetFilenames(dir.filePath("missing")));
    QVERIFY(Touch(dir.filePath("file.mp4")));
    QVERIFY(!joblist::GetFilenames(dir.filePath("file.mp4")));
    QVERIFY(QDir(dir.path()).mkdir("empty"));
    const auto empty = joblist::GetFilenames(dir.filePath("empty"));
    QVERIFY(empty);
    QVERIFY(empty->isEmpty());
  }

  // Each row holds a rename text and whether IsPlainFileName accepts it.
  void renameTextMustBeAPlainName_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain") << "holiday" << true;
    QTest::newRow("points inside") << "a.b.c" << true;
    QTest::newRow("own extension") << "song.mp3" << true;
    QTest::newRow("blanks kept") << " spaced " << true;
    QTest::newRow("wide characters") << "假日 2026" << true;
    // Only '/' separates folders here, so a backslash is just part of the name.
    QTest::newRow("backslash is a character here") << "a\\b" << true;
    QTest::newRow("empty") << "" << false;
    // "." and ".." are refused because they name folders rather than files.
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("up and out") << "../x" << false;
    QTest::newRow("into a folder") << "a/b" << false;
    QTest::newRow("absolute") << "/tmp/x" << false;
    // Control characters are refused, tab and line break here and DEL (0x7f) below.
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("line break") << "a\nb" << false;
    QTest::newRow("delete character") << QString("a") + QChar(0x7f) << false;
  }
  void renameTextMustBeAPlainName() {
    QFETCH(QString, text);
    QFETCH(bool, plain);
    QCOMPARE(joblist::IsPlainFileName(text), plain);
  }

  // The rename editor over the output-name cell (80 wide at x 240, in a viewport 500 wide).
  void renameEditorPlace_data() {
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("needed");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("place");
    // The row's cell is 80 wide at x 240 and 18 high; the test slot passes a viewport width of
    // 500.
    const QRect cell(240, 18, 80, 18);
    // Needing 30 is less than the cell's 80, so the cell's own width is kept.
    QTest::newRow("short name: the cell") << cell << 30 << 18 << QRect(240, 18, 80, 18);
    // 240 + 200 = 440 fits within 500, so only the width grows.
    QTest::newRow("longer name grows rightwards") << cell << 200 << 18 << QRect(240, 18, 200, 18);
    // 240 + 260 = 500 exactly reaches the edge and still counts as fitting.
    QTest::newRow("up to the viewport's edge") << cell << 260 << 18 << QRect(240, 18, 260, 18);
    // 240 + 400 = 640 passes 500, so x moves to 500 - 400 = 100.
    QTest::newRow("past the edge: moved left") << cell << 400 << 18 << QRect(100, 18, 400, 18);
    // 900 is wider than the viewport, so the box is clamped to x 0 and width 500.
    QTest::newRow("wider than the list: the list's width") << cell << 900 << 18 << QRect(0, 18, 500, 18);
    // A cell starting at -40 is pulled to x 0 while keeping its 80 width.
    QTest::newRow("cell scrolled half out on the left") << QRect(-40, 18, 80, 18) << 30 << 18 << QRect(0, 18, 80, 18);
    // A 22-high box on an 18-high row starts at 18 - (22 - 18) / 2 = 16.
    QTest::newRow("taller box centred on the row") << cell << 30 << 22 << QRect(240, 16, 80, 22);
  }
  void renameEditorPlace() {
    QFETCH(QRect, cell);
    QFETCH(int, needed);
    QFETCH(int, height);
    QTEST(joblist::RenameEditorRect(cell, needed, height, 500), "place");
  }

  // Each row holds a task-number cell text, the removed number and the text expected afterwards.
  void taskNumbersAfterARemoval_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("after");
    QTest::newRow("higher goes down") << "3" << 2 << "2";
    // Any number above the removed one drops by exactly one, e.g. 600 with 1 removed becomes 599.
    QTest::newRow("far higher") << "600" << 1 << "599";
    QTest::newRow("equal stays") << "2" << 2 << "2";
    QTest::newRow("lower stays") << "1" << 2 << "1";
    // Text that is not a number, or is empty, comes back unchanged.
    QTest::newRow("no number") << "abc" << 2 << "abc";
    QTest::newRow("empty") << "" << 2 << "";
  }
  void taskNumbersAfterARemoval() {
    QFETCH(QString, cell);
    QFETCH(int, removed);
    QFETCH(QString, after);
    QCOMPARE(joblist::TaskNumberAfterRemoval(cell, removed), after);
  }

  // Nine settings columns feed the mapping and ten columns hold the expected options; -1, empty
  // text, ttIgnore and ntAuto are what the options keep when the mapping sets nothing.
  void settingsToOutputOptions_data() {
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<QString>("channels");
    QTest::addColumn<QString>("sampleRate");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<int>("videoBitrate");
    QTest::addColumn<int>("audioBitrate");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("norm");
    // expected
    QTest::addColumn<QString>("outVideoCodec");
    QTest::addColumn<QString>("outPreset");
    QTest::addColumn<QString>("outAudioCodec");
    QTest::addColumn<int>("outChannels");
    QTest::addColumn<int>("outSampleRate");
    QTest::addColumn<int>("outVolume");
    QTest::addColumn<int>("outVideoBitrate");
    QTest::addColumn<int>("outAudioBitrate");
    QTest::addColumn<int>("outTarget");
    QTest::addColumn<int>("outNorm");
    QTest::newRow("reset settings") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "256" << -1 << -1 << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "" << -1 << -1 << 256 << -1 << -1 << int(engine::ttIgnore)
                                    << int(engine::ntAuto);
    // Choosing libx264 also fills the preset with "libx264-default".
    QTest::newRow("libx264 brings its preset")
        << "libx264"
        << "aac"
        << "2"
        << "44100"
        << "256" << 768000 << 128000 << ""
        << ""
        << "libx264"
        << "libx264-default"
        << "aac" << 2 << 44100 << 256 << 768000 << 128000 << int(engine::ttIgnore) << int(engine::ntAuto);
    // Any other video codec leaves the preset empty.
    QTest::newRow("other codec, no preset")
        << "mpeg4"
        << "libmp3lame"
        << "1"
        << "22050"
        << "200" << 400000 << 64000 << ""
        << ""
        << "mpeg4"
        << ""
        << "libmp3lame" << 1 << 22050 << 200 << 400000 << 64000 << int(engine::ttIgnore) << int(engine::ntAuto);
    // "AUTO" as a codec or sample rate, and -1000 as a bitrate, leave those options unset.
    QTest::newRow("automatic values are not set")
        << ""
        << "AUTO"
        << ""
        << "AUTO"
        << "256" << -1000 << -1000 << ""
        << ""
        << ""
        << ""
        << "" << -1 << -1 << 256 << -1 << -1 << int(engine::ttIgnore) << int(engine::ntAuto);
    // An audio bitrate of -2000 is skipped as well, leaving -1.
    QTest::newRow("audio bitrate -2000 is not set")
        << ""
        << ""
        << ""
        << ""
        << "256" << -1 << -2000 << ""
        << ""
        << ""
        << ""
        << "" << -1 << -1 << 256 << -1 << -1 << int(engine::ttIgnore) << int(engine::ntAuto);
    // "vcd" and "PAL" map to ttVCD and ntPAL, while the codec texts are copied unchanged.
    QTest::newRow("vcd PAL") << "mpeg1video"
                             << "mp2"
                             << "2"
                             << "44100"
                             << "256" << -1 << -1 << "vcd"
                             << "PAL"
                             << "mpeg1video"
                             << ""
                             << "mp2" << 2 << 44100 << 256 << -1 << -1 << int(engine::ttVCD) << int(engine::ntPAL);
    QTest::newRow("svcd NTSC") << ""
                               << ""
                               << ""
                               << ""
                               << "256" << -1 << -1 << "svcd"
                               << "NTSC"
                               << ""
                               << ""
                               << "" << -1 << -1 << 256 << -1 << -1 << int(engine::ttSVCD) << int(engine::ntNTSC);
    // An empty norm with a known target stays ntAuto.
    QTest::newRow("dvd") << ""
                         << ""
                         << ""
                         << ""
                         << "256" << -1 << -1 << "dvd"
                         << ""
                         << ""
                         << ""
                         << "" << -1 << -1 << 256 << -1 << -1 << int(engine::ttDVD) << int(engine::ntAuto);
    // Only the exact "AUTO" is skipped: "auto" is copied as a codec name, and "VCD" and "ntsc"
    // match no target or norm.
    QTest::newRow("letter case matters") << ""
                                         << "auto"
                                         << ""
                                         << ""
                                         << "256" << -1 << -1 << "VCD"
                                         << "ntsc"
                                         << ""
                                         << ""
                                         << "auto" << -1 << -1 << 256 << -1 << -1 << int(engine::ttIgnore)
                                         << int(engine::ntAuto);
    // Texts that do not parse as whole numbers ("two", "48k", and the empty volume) leave -1,
    // unlike the 256 volume of the other rows.
    QTest::newRow("numbers that are no numbers stay unset")
        << ""
        << ""
        << "two"
        << "48k"
        << "" << -1 << -1 << ""
        << ""
        << ""
        << ""
        << "" << -1 << -1 << -1 << -1 << -1 << int(engine::ttIgnore) << int(engine::ntAuto);
  }
  void settingsToOutputOptions() {
    presets::CurrentSettings s;
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    QFETCH(QString, channels);
    QFETCH(QString, sampleRate);
    QFETCH(QString, volume);
    QFETCH(int, videoBitrate);
    QFETCH(int, audioBitrate);
    QFETCH(QString, target);
    QFETCH(QString, norm);
    s.Video_VideoCodec = videoCodec;
    s.Video_AudioCodec = audioCodec;
    s.Video_AudioChannels = channels;
    s.Video_AudioSampleRate = sampleRate;
    s.Video_AudioVolume = volume;
    s.Video_VideoBitrate = videoBitrate;
    s.Video_AudioBitrate = audioBitrate;
    s.Video_TargetType = target;
    s.Video_NormType = norm;
    engine::TOutputOptions out;
    // Resetting first gives every field a known value, so fields the mapping leaves alone hold the
    // values the expected columns name.
    engine::ResetOutputOptions(out);
    joblist::CurrentSettingsToOutputOptions(s, out);
    QTEST(QString::fromStdString(out.VideoCodec), "outVideoCodec");
    QTEST(QString::fromStdString(out.VideoPreset), "outPreset");
    QTEST(QString::fromStdString(out.AudioCodec), "outAudioCodec");
    QTEST(out.AudioChannels, "outChannels");
    QTEST(out.AudioSampleRate, "outSampleRate");
    QTEST(out.AudioVolume, "outVolume");
    QTEST(out.VideoBitrate, "outVideoBitrate");
    QTEST(out.AudioBitrate, "outAudioBitrate");
    // The enums are compared as int because the data columns were declared int.
    QTEST(int(out.TargetType), "outTarget");
    QTEST(int(out.NormType), "outNorm");
  }

  // Texts are copied as they are; the names and the extension are the add's, not the mapping's.
  void settingsTextsCopiedAndNamesLeftAlone() {
    presets::CurrentSettings s;
    // The names and the extension are set to non-empty texts so that the empty results below show
    // that the mapping never copies them.
    s.Video_OutPutFileName = "/out/clip.mp4";
    s.Video_AddFileName = "/in/clip.avi";
    s.Video_FileExt = ".mp4";
    s.Video_FrameRate = "29.97";
    s.Video_FrameSize = "320*240";
    s.Video_FrameAspectRatio = "16:9";
    s.Video_VideoTag = "XVID";
    s.Video_DisableVideo = true;
    engine::TOutputOptions out;
    engine::ResetOutputOptions(out);
    joblist::CurrentSettingsToOutputOptions(s, out);
    QCOMPARE(out.FrameRate, std::string("29.97"));
    QCOMPARE(out.FrameSize, std::string("320*240"));
    QCOMPARE(out.FrameAspectRatio, std::string("16:9"));
    QCOMPARE(out.VideoTag, std::string("XVID"));
    // The disable-video flag is carried over along with the texts.
    QVERIFY(out.DisableVideo);
    QVERIFY(out.FileName.empty());
    QVERIFY(out.FileExt.empty());
  }
};

QTEST_MAIN(TestJobListRules)
#include "tst_job_list_rules.moc"
