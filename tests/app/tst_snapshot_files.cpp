// The snapshot settings' repair rules, the numbered names and the four picture writers, read
// back with independent decoders.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <csetjmp>
#include <cstdio>
#include <random>

#include <sys/stat.h>

extern "C" {
#include <gif_lib.h>
#include <jpeglib.h>
}

#include "platform/IniFile.h"
#include "player/SnapshotSettings.h"
#include "player/SnapshotWriter.h"
#include "support/ContentFrames.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

namespace {

// A picture with a colour ramp, so that a swapped channel or a flipped row shows.
engine::TFrameRGB Ramp(int w, int h) {
  engine::TFrameRGB f;
  f.Width = w;
  f.Height = h;
  // The size is widened to size_t before multiplying, so w*h*3 is never computed in int.
  f.Pixels.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &f.Pixels[(static_cast<size_t>(y) * w + x) * 3];
      // Red rises with x from 0 at the left column to 255 at the right, green with y, and blue
      // stays at 200. For w=37 and x=18 this gives 18*255/36 = 127. std::max(1, w - 1) keeps a
      // width or height of 1 from dividing by zero.
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
      p[2] = 200;
    }
  return f;
}

// Shading with grain, as in a frame of video: far more than 256 colours, so the GIF writer
// has to dither.
engine::TFrameRGB Grainy(int w, int h) {
  engine::TFrameRGB f = Ramp(w, h);
  // The fixed seed 3 makes every run produce the same grain, so thresholds tuned on it stay
  // stable.
  std::mt19937 noise(3);
  std::uniform_int_distribution<int> grain(-6, 6);
  // v + grain(noise) is computed in int, so the clamp to 0..255 happens before the narrowing cast
  // and nothing wraps around.
  for (uint8_t& v : f.Pixels) v = static_cast<uint8_t>(std::clamp(v + grain(noise), 0, 255));
  return f;
}

// Reads pixel (x,y) from the row-major buffer of 3 bytes per pixel. There is no bounds check, so
// callers keep x below Width and y below Height.
QRgb At(const engine::TFrameRGB& f, int x, int y) {
  const uint8_t* p = &f.Pixels[(static_cast<size_t>(y) * f.Width + x) * 3];
  return qRgb(p[0], p[1], p[2]);
}

// Returns the largest absolute difference of any single channel. For example, (10,20,30) against
// (12,15,30) gives 5, so a tolerance bounds each channel on its own.
int ChannelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

struct JpegFacts {
  bool read = false;
  // progressive starts true, so a header that was never read can never pass the baseline check.
  bool progressive = true;
  int components = 0;
  // These hold the entries at index 0 and index 63 of luminance quantisation table 0, read from
  // the header.
  unsigned firstLumaQuant = 0;
  unsigned lastLumaQuant = 0;
};

// Only the header is parsed. The decompressor is created, pointed at the open FILE, asked for the
// header, then destroyed before the file is closed, because the source manager reads from it.
JpegFacts ReadJpegHeader(const QString& path) {
  JpegFacts facts;
  // encodeName turns the QString into the local 8-bit file name that fopen needs.
  FILE* f = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!f) return facts;
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  // With TRUE, a stream that holds only tables and no image does not count as read.
  if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
    facts.read = true;
    facts.progressive = info.progressive_mode;
    facts.components = info.num_components;
    // Table slot 0 is read only when the file defined it. Otherwise both values stay 0 and fail
    // the comparisons.
    if (info.quant_tbl_ptrs[0]) {
      facts.firstLumaQuant = info.quant_tbl_ptrs[0]->quantval[0];
      facts.lastLumaQuant = info.quant_tbl_ptrs[0]->quantval[63];
    }
  }
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  return facts;
}

}  // namespace

// A single temporary folder holds every file the test functions write and is shared by all of
// them. contentFrames_ is filled by a _data function and indexed by the matching test.
class TestSnapshotFiles : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::vector<testsupport::ContentFrame> contentFrames_;
  // The settings file and all other paths live inside the temporary folder, built with filePath.
  QString ini() const { return dir_.filePath("option.ini"); }
  QString home(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase() {
    av_log_set_level(AV_LOG_ERROR);  // palettegen reports every palette it makes
  }
  // init runs before each test function and each data row, so every row starts without an
  // option.ini.
  void init() { QFile::remove(ini()); }

  void typeRuleRepairsAnythingButTheFourNames_data() {
    // Each row gives the file contents, the value the rule must return, and what Picture reads
    // afterwards. Every row expects the repaired value to be written back.
    QTest::addColumn<QByteArray>("iniText");  // empty: no file at all
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stored");  // Picture afterwards
    QTest::newRow("no file") << QByteArray() << "BMP"
                             << "BMP";
    QTest::newRow("no key") << QByteArray("[SnapShot]\nDir=/x\n") << "BMP"
                            << "BMP";
    QTest::newRow("empty") << QByteArray("[SnapShot]\nPicture=\n") << "BMP"
                           << "BMP";
    QTest::newRow("Error") << QByteArray("[SnapShot]\nPicture=Error\n") << "BMP"
                           << "BMP";
    QTest::newRow("lower case") << QByteArray("[SnapShot]\nPicture=jpg\n") << "BMP"
                                << "BMP";
    QTest::newRow("other") << QByteArray("[SnapShot]\nPicture=TIFF\n") << "BMP"
                           << "BMP";
    QTest::newRow("JPG kept") << QByteArray("[SnapShot]\nPicture=JPG\n") << "JPG"
                              << "JPG";
    // The lower-case section and key here are read back below as "SnapShot"/"Picture", so names
    // are expected to match regardless of case. The value itself must match exactly, as the "jpg"
    // row shows.
    QTest::newRow("GIF kept") << QByteArray("[snapshot]\npicture=GIF\n") << "GIF"
                              << "GIF";
    QTest::newRow("PNG kept") << QByteArray("[SnapShot]\nPicture=PNG\n") << "PNG"
                              << "PNG";
  }
  void typeRuleRepairsAnythingButTheFourNames() {
    QFETCH(QByteArray, iniText);
    QFETCH(QString, type);
    QFETCH(QString, stored);
    // An empty iniText writes nothing, which leaves the file absent for that row.
    if (!iniText.isEmpty()) QVERIFY(testsupport::WriteAll(ini(), iniText));
    const player::SnapshotSetting s = player::SnapshotTypeRule(ini());
    QCOMPARE(s.value, type);
    QVERIFY(!s.writeFailed);
    // The default "-" makes a key that was never written fail the comparison instead of passing
    // silently.
    QCOMPARE(platform::IniFile(ini()).ReadString("SnapShot", "Picture", "-"), stored);
  }

  void folderRuleUsesStoredFolderOrRepairsToDefault_data() {
    QTest::addColumn<QByteArray>("iniText");
    // "@" in a row stands for the temporary folder, whose path is only known once the test runs.
    QTest::addColumn<QString>("expected");  // relative to the temporary folder
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("no file") << QByteArray() << "home/snap"
                             << "home/snap";
    QTest::newRow("Error") << QByteArray("[SnapShot]\nDir=Error\n") << "home/snap"
                           << "home/snap";
    QTest::newRow("empty") << QByteArray("[SnapShot]\nDir=\n") << "home/snap"
                           << "home/snap";
    // A relative folder would depend on where the program was started: missing too.
    QTest::newRow("relative") << QByteArray("[SnapShot]\nDir=shots\n") << "home/snap"
                              << "home/snap";
    QTest::newRow("dot relative") << QByteArray("[SnapShot]\nDir=./a/b\n") << "home/snap"
                                  << "home/snap";
    // Stored folders are kept as they are, created with their parents when missing.
    QTest::newRow("missing stored") << QByteArray("[SnapShot]\nDir=@/a/b/c\n") << "a/b/c"
                                    << "a/b/c";
  }
  void folderRuleUsesStoredFolderOrRepairsToDefault() {
    QFETCH(QByteArray, iniText);
    QFETCH(QString, expected);
    QFETCH(QString, storedAfter);
    // Each row starts from an empty temporary folder, so folders created by an earlier row cannot
    // make the isDir check pass. This also removes option.ini.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    if (!iniText.isEmpty()) QVERIFY(testsupport::WriteAll(ini(), iniText.replace("@", dir_.path().toUtf8())));
    // home/snap is the default folder the rule falls back to.
    const player::SnapshotSetting s = player::SnapshotFolderRule(ini(), home("home/snap"));
    QCOMPARE(s.value, home(expected));
    // The rule must have created the folder, including missing parents such as a and a/b.
    QVERIFY(QFileInfo(home(expected)).isDir());
    // Afterwards the stored Dir is always the absolute folder path, including the rows that had no
    // file or no usable value.
    QCOMPARE(platform::IniFile(ini()).ReadString("SnapShot", "Dir", "-"), home(storedAfter));
  }

  void failedRepairsAreReported() {
    // A folder in place of option.ini: no one can write it, whatever their rights.
    const QString blocked = home("blocked/option.ini");
    QVERIFY(QDir().mkpath(blocked));
    // Even when the write-back fails, the value is still the default folder, and only writeFailed
    // reports the failure.
    const player::SnapshotSetting folder = player::SnapshotFolderRule(blocked, home("snap2"));
    QVERIFY(folder.writeFailed);
    QCOMPARE(folder.value, home("snap2"));
    QVERIFY(player::SnapshotTypeRule(blocked).writeFailed);
  }

  // The name is the movie's base name without its last extension, plus "_n" and the extension. n
  // is the smallest number not taken for that extension. With _1 and _3 present, .jpg gets _2,
  // while .png starts again at _1.
  void numbersFillTheFirstGapPerExtension() {
    const QString folder = home("numbers");
    QDir().mkpath(folder);
    const QString movie = "/films/clip.part1.mp4";
    QCOMPARE(player::NextSnapshotPath(folder, movie, ".jpg"), folder + "/clip.part1_1.jpg");
    for (const char* name : {"clip.part1_1.jpg", "clip.part1_3.jpg"})
      QVERIFY(testsupport::WriteAll(folder + "/" + name, "x"));
    QCOMPARE(player::NextSnapshotPath(folder, movie, ".jpg"), folder + "/clip.part1_2.jpg");
    QCOMPARE(player::NextSnapshotPath(folder, movie, ".png"), folder + "/clip.part1_1.png");
    QCOMPARE(player::SnapshotExtension("GIF"), QString(".gif"));
  }

  // Names as downloads leave them, with escapes that look like placeholders, are kept as they are.
  void theNameIsTheMovieNameAsItIs_data() {
    QTest::addColumn<QString>("movie");
    QTest::addColumn<QString>("first");
    // Percent sequences must come through literally, not decoded or treated as argument markers.
    // Only the text after the last dot is dropped.
    QTest::newRow("escaped colon and slash") << "/dl/Clip%3A part%2F1.mp4"
                                             << "Clip%3A part%2F1_1.bmp";
    QTest::newRow("percent one") << "/dl/take%1.mov"
                                 << "take%1_1.bmp";
    QTest::newRow("escaped space") << "/dl/Holiday%202023.mkv"
                                   << "Holiday%202023_1.bmp";
    QTest::newRow("no extension") << "/dl/clip"
                                  << "clip_1.bmp";
    QTest::newRow("two dots") << "/dl/a.b.c.avi"
                              << "a.b.c_1.bmp";
  }
  void theNameIsTheMovieNameAsItIs() {
    QFETCH(QString, movie);
    QFETCH(QString, first);
    const QString folder = home("names");
    // Each row gets a fresh folder, so names taken by an earlier row do not shift the numbers.
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(player::NextSnapshotPath(folder, movie, ".bmp"), folder + "/" + first);
    QVERIFY(testsupport::WriteAll(folder + "/" + first, "x"));
    QString second = first;
    // The second expected name is built from the first: "clip_1.bmp" becomes "clip_2.bmp".
    // lastIndexOf targets the number suffix even if the movie name itself contains "_1.bmp".
    second.replace(second.lastIndexOf("_1.bmp"), 6, "_2.bmp");
    QCOMPARE(player::NextSnapshotPath(folder, movie, ".bmp"), folder + "/" + second);
  }

  void writersKeepThePicture_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("tolerance");
    // Tolerance is per channel. BMP and PNG must return every byte unchanged, while the lossy JPG
    // and palette-limited GIF get 24 and 48.
    QTest::newRow("BMP") << "BMP" << 0;
    QTest::newRow("PNG") << "PNG" << 0;
    QTest::newRow("JPG") << "JPG" << 24;
    QTest::newRow("GIF") << "GIF" << 48;
  }
  void writersKeepThePicture() {
    QFETCH(QString, type);
    QFETCH(int, tolerance);
    // An odd width makes BMP rows padded.
    const engine::TFrameRGB frame = Ramp(37, 21);
    const QString path = home("pic_" + type + "." + type.toLower());
    // The old file is removed first, because the writer refuses a name that is already taken.
    QFile::remove(path);
    std::string error;
    QVERIFY2(player::WriteSnapshot(testsupport::SnapshotOf(frame, type.toStdString()), type.toStdString(),
                                   QFile::encodeName(path).toStdString(), error),
             error.c_str());
    QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(37, 21));
    // The four corners catch flipped rows or mirrored columns, and the centre catches offsets. A
    // swapped red and blue shows against the constant blue of 200.
    for (const QPoint p : {QPoint(0, 0), QPoint(36, 0), QPoint(0, 20), QPoint(18, 10), QPoint(36, 20)}) {
      QVERIFY2(ChannelDistance(image.pixel(p), At(frame, p.x(), p.y())) <= tolerance,
               qPrintable(QString("pixel %1,%2").arg(p.x()).arg(p.y())));
    }
  }

  void jpegIsBaselineColourAtQuality90() {
    const QString path = home("q.jpg");
    QFile::remove(path);
    std::string error;
    QVERIFY(player::WriteSnapshot(testsupport::SnapshotOf(Ramp(64, 48), "JPG"), "JPG",
                                  QFile::encodeName(path).toStdString(), error));
    const JpegFacts facts = ReadJpegHeader(path);
    QVERIFY(facts.read);
    // The image must be baseline, not progressive, with three colour components rather than
    // greyscale.
    QVERIFY(!facts.progressive);
    QCOMPARE(facts.components, 3);
    // The standard luminance table scaled to quality 90: 16 -> 3 and 99 -> 20.
    QCOMPARE(facts.firstLumaQuant, 3u);
    QCOMPARE(facts.lastLumaQuant, 20u);
  }

  void gifHasOneImageOfAtMost256Colours() {
    const QString path = home("c.gif");
    QFile::remove(path);
    std::string error;
    QVERIFY(player::WriteSnapshot(testsupport::SnapshotOf(Ramp(80, 60), "GIF"), "GIF",
                                  QFile::encodeName(path).toStdString(), error));
    int code = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &code);
    QVERIFY(gif);
    // Every field is read before DGifCloseFile frees the handle, and only then checked. A failing
    // QVERIFY returns from the function, and this way it cannot leave the handle open.
    const bool slurped = DGifSlurp(gif) == GIF_OK;
    const int images = gif->ImageCount;
    // Without a global colour map the count stays 0 and the check fails, so a single local map is
    // not accepted.
    const int colours = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
    DGifCloseFile(gif, &code);
    QVERIFY(slurped);
    QCOMPARE(images, 1);
    QVERIFY(colours > 0 && colours <= 256);
  }

  // A picture of few colours needs no reduction: every pixel comes back as it was, white as white.
  void gifKeepsAFewColoursExactly_data() {
    QTest::addColumn<QList<QRgb>>("quadrants");
    QTest::newRow("white") << QList<QRgb>{qRgb(255, 255, 255)};
    QTest::newRow("black") << QList<QRgb>{qRgb(0, 0, 0)};
    QTest::newRow("muted blue") << QList<QRgb>{qRgb(49, 100, 151)};
    QTest::newRow("four close and far") << QList<QRgb>{qRgb(255, 255, 255), qRgb(253, 0, 0), qRgb(7, 7, 7),
                                                       qRgb(200, 201, 202)};
  }
  void gifKeepsAFewColoursExactly() {
    QFETCH(QList<QRgb>, quadrants);
    engine::TFrameRGB frame;
    frame.Width = 42;
    frame.Height = 24;
    frame.Pixels.resize(size_t{42} * 24 * 3);
    const auto colourAt = [&](int x, int y) {
      // Quadrant index 0 is top-left, 1 top-right, 2 bottom-left and 3 bottom-right, split at x=21
      // and y=12. The modulo lets one colour fill all four. With four colours, (30,5) picks index
      // 1, qRgb(253,0,0).
      return quadrants[((y >= 12 ? 2 : 0) + (x >= 21 ? 1 : 0)) % quadrants.size()];
    };
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 42; ++x) {
        uint8_t* p = &frame.Pixels[(static_cast<size_t>(y) * 42 + x) * 3];
        p[0] = static_cast<uint8_t>(qRed(colourAt(x, y)));
        p[1] = static_cast<uint8_t>(qGreen(colourAt(x, y)));
        p[2] = static_cast<uint8_t>(qBlue(colourAt(x, y)));
      }
    const QString path = home("few.gif");
    QFile::remove(path);
    std::string error;
    QVERIFY2(player::WriteSnapshot(testsupport::SnapshotOf(frame, "GIF"), "GIF", QFile::encodeName(path).toStdString(),
                                   error),
             error.c_str());
    // Every pixel is compared for exact equality, alpha included, so the writer may not merge or
    // shift any of these colours.
    const QImage image(path);
    QCOMPARE(image.size(), QSize(42, 24));
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 42; ++x)
        QVERIFY2(image.pixel(x, y) == colourAt(x, y), qPrintable(QString("pixel %1,%2 is %3, not %4")
                                                                     .arg(x)
                                                                     .arg(y)
                                                                     .arg(image.pixel(x, y), 0, 16)
                                                                     .arg(colourAt(x, y), 0, 16)));
  }

  void aTakenNameIsNeverReplacedNorRemoved_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("danglingLink");
    // Each of the four types gets one row with a regular file and one with a symbolic link whose
    // target does not exist.
    for (const char* t : {"BMP", "JPG", "GIF", "PNG"}) {
      QTest::newRow(qPrintable(QString(t) + " file")) << QString(t) << false;
      // Looks free to an existence test, yet the exclusive create fails on it.
      QTest::newRow(qPrintable(QString(t) + " dangling link")) << QString(t) << true;
    }
  }
  void aTakenNameIsNeverReplacedNorRemoved() {
    QFETCH(QString, type);
    QFETCH(bool, danglingLink);
    const QString path = home("taken." + type.toLower());
    // The link target is never created, so the link dangles and an existence test would call the
    // name free.
    const QString target = home("nowhere_" + type);
    QFile::remove(path);
    if (danglingLink) {
      QVERIFY(QFile::link(target, path));
    } else {
      QVERIFY(testsupport::WriteAll(path, "keep"));
    }
    std::string error;
    // The write must fail and say why.
    QVERIFY(!player::WriteSnapshot(testsupport::SnapshotOf(Ramp(8, 8), type.toStdString()), type.toStdString(),
                                   QFile::encodeName(path).toStdString(), error));
    QVERIFY(!error.empty());
    if (danglingLink) {
      // The link must still be there and its target still absent, so the writer did not follow the
      // link to create a file.
      QVERIFY(QFileInfo(path).isSymLink());
      QVERIFY(!QFileInfo::exists(target));
    } else {
      // An existing file keeps its contents byte for byte.
      QCOMPARE(testsupport::ReadAll(path), QByteArray("keep"));
    }
  }

  void aFailedWriteRemovesOnlyItsOwnFile_data() {
    QTest::addColumn<QString>("type");
    for (const char* t : {"BMP", "JPG", "GIF", "PNG"}) QTest::newRow(t) << QString(t);
  }
  void aFailedWriteRemovesOnlyItsOwnFile() {
    QFETCH(QString, type);
    const QString path = home("full." + type.toLower());
    QFile::remove(path);
    // Grain keeps the picture from compressing to less than the 4096-byte limit set below.
    const engine::TFrameRGB frame = Grainy(200, 150);  // more than 4 KiB in every type
    std::string error;
    bool written = true;
    {
      const testsupport::FileSizeLimit full(4096);  // fails the write part-way
      // If the limit could not be set, the write would succeed and the test would prove nothing,
      // so this is checked first.
      QVERIFY(full.active());
      written = player::WriteSnapshot(testsupport::SnapshotOf(frame, type.toStdString()), type.toStdString(),
                                      QFile::encodeName(path).toStdString(), error);
    }
    QVERIFY(!written);
    // The message must name the file it failed on.
    QVERIFY2(error.find(QFile::encodeName(path).toStdString()) != std::string::npos, error.c_str());
    // The partly written file must be gone. That is also what lets the retry below create the same
    // name.
    QVERIFY(!QFileInfo::exists(path));
    // The limit is gone: the same write succeeds.
    QVERIFY2(player::WriteSnapshot(testsupport::SnapshotOf(frame, type.toStdString()), type.toStdString(),
                                   QFile::encodeName(path).toStdString(), error),
             error.c_str());
  }

  void everyTypeIsCreatedWithTheUsersUmask_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("mask");
    for (const char* t : {"BMP", "JPG", "GIF", "PNG"}) {
      QTest::newRow(qPrintable(QString(t) + " 022")) << QString(t) << 022;
      QTest::newRow(qPrintable(QString(t) + " 007")) << QString(t) << 007;
    }
  }
  void everyTypeIsCreatedWithTheUsersUmask() {
    QFETCH(QString, type);
    QFETCH(int, mask);
    const QString path = home("mode." + type.toLower());
    QFile::remove(path);
    // umask returns the previous mask. It is restored right after the write and before any
    // QVERIFY, so a failure cannot leave the changed mask for later tests.
    const mode_t saved = umask(static_cast<mode_t>(mask));
    std::string error;
    const bool written = player::WriteSnapshot(testsupport::SnapshotOf(Ramp(16, 9), type.toStdString()),
                                               type.toStdString(), QFile::encodeName(path).toStdString(), error);
    umask(saved);
    QVERIFY2(written, error.c_str());
    struct stat st {};
    QVERIFY(stat(QFile::encodeName(path).constData(), &st) == 0);
    // The writer is expected to ask for 0666 and let the umask clear bits. 022 gives 0644 and 007
    // gives 0660.
    QCOMPARE(static_cast<int>(st.st_mode & 0777), 0666 & ~mask);
  }

  void gifKeepsTheColourOfEveryArea() {
    // Dithering trades single pixels for area: the 8x8 blocks keep their mean colour. The
    // colours stay inside the range that the palette reaches; without error diffusion the
    // mean error is above 2.5 and the worst block 18 off.
    engine::TFrameRGB frame = Grainy(333, 197);
    // Values are mapped into 32..223: 32 + 255*3/4 = 223. This keeps colours away from the ends,
    // where diffused error would be clipped.
    for (uint8_t& v : frame.Pixels) v = static_cast<uint8_t>(32 + v * 3 / 4);
    const QString path = home("area.gif");
    QFile::remove(path);
    std::string error;
    QVERIFY2(player::WriteSnapshot(testsupport::SnapshotOf(frame, "GIF"), "GIF", QFile::encodeName(path).toStdString(),
                                   error),
             error.c_str());
    // Converting to RGB888 gives three bytes per pixel, so constScanLine(y)[x*3+c] lines up with
    // the frame's own layout.
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(333, 197));
    double worst = 0, sum = 0;
    int blocks = 0;
    // The last row and column of blocks are narrower: the edges are where the diffusion runs out.
    for (int by = 0; by < 197; by += 8) {
      for (int bx = 0; bx < 333; bx += 8) {
        // 333 = 41*8+5 and 197 = 24*8+5, so the last column of blocks is 5 wide and the last row
        // is 5 high.
        const int w = std::min(8, 333 - bx), h = std::min(8, 197 - by);
        for (int c = 0; c < 3; ++c) {
          double want = 0, got = 0;
          for (int y = by; y < by + h; ++y) {
            for (int x = bx; x < bx + w; ++x) {
              want += frame.Pixels[(static_cast<size_t>(y) * 333 + x) * 3 + c];
              got += image.constScanLine(y)[x * 3 + c];
            }
          }
          // A block's error is the absolute difference of the channel sums divided by the pixel
          // count, which equals the difference of the means. Each channel counts as its own block,
          // so blocks is three times the number of areas.
          worst = std::max(worst, std::abs(want - got) / (w * h));
          sum += std::abs(want - got) / (w * h);
          ++blocks;
        }
      }
    }
    QVERIFY2(sum / blocks < 1.5, qPrintable(QString("block means off by %1 on average").arg(sum / blocks)));
    QVERIFY2(worst < 12, qPrintable(QString("a block mean off by %1").arg(worst)));
  }

  // Frames shaped like real video keep their colours as well as FFmpeg's own palettegen +
  // paletteuse (Floyd-Steinberg) keeps them; giflib's quantiser lost 3 to 7 dB on these and
  // turned a face into a few flat browns.
  void gifKeepsRealColoursAsWellAsFfmpegsFilters_data() {
    QTest::addColumn<int>("index");
    std::string error;
    // The frames are made once here, at 960x540, and kept in the member because rows can carry
    // only their index. An empty list fails with the reason in error.
    contentFrames_ = testsupport::ContentFrames(960, 540, error);
    QVERIFY2(!contentFrames_.empty(), error.c_str());
    for (size_t i = 0; i < contentFrames_.size(); ++i) QTest::newRow(contentFrames_[i].name.c_str()) << int(i);
  }
  void gifKeepsRealColoursAsWellAsFfmpegsFilters() {
    QFETCH(int, index);
    // A reference is taken instead of a copy, and it stays valid because contentFrames_ is not
    // refilled during the test.
    const engine::TFrameRGB& frame = contentFrames_[static_cast<size_t>(index)].frame;
    const QString path = home("content.gif");
    QFile::remove(path);
    std::string error;
    QVERIFY2(player::WriteSnapshot(testsupport::SnapshotOf(frame, "GIF"), "GIF", QFile::encodeName(path).toStdString(),
                                   error),
             error.c_str());
    const engine::TFrameRGB reference = testsupport::PaletteUseReference(frame, error);
    // A width equal to the frame's is the sign that the reference was produced, and error explains
    // it when it was not.
    QVERIFY2(reference.Width == frame.Width, error.c_str());
    const double gif = testsupport::Psnr(frame, testsupport::ReadGif(QFile::encodeName(path).toStdString()));
    const double filters = testsupport::Psnr(frame, reference);
    qInfo("GIF %.2f dB, palettegen + paletteuse %.2f dB", gif, filters);
    // The GIF may fall at most 2 dB of PSNR below the palettegen + paletteuse result for the same
    // frame.
    QVERIFY2(gif >= filters - 2, qPrintable(QString("GIF %1 dB, filters %2 dB").arg(gif).arg(filters)));
  }

  void noPictureWritesNothing() {
    const QString path = home("none.bmp");
    std::string error;
    // A default frame has no pixels. The write must fail and leave no file behind.
    QVERIFY(!player::WriteSnapshot(testsupport::SnapshotOf(engine::TFrameRGB{}, "BMP"), "BMP",
                                   QFile::encodeName(path).toStdString(), error));
    QVERIFY(!QFileInfo::exists(path));
  }
};

// A QCoreApplication is enough, since QImage reads files without a GUI. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSnapshotFiles)
#include "tst_snapshot_files.moc"
