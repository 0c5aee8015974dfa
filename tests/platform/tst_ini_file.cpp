/*
 * Tests platform::IniFile from the outside: how ReadString finds keys, how WriteString edits one
 * line and keeps every other byte, which names and values it refuses, and how a save behaves when
 * the folder refuses new files, when it is killed midway, and around permissions and links. The
 * helpers prepare and inspect the folder: Locked stops changes for as long as it lives,
 * RefusesNewFiles checks that the lock took effect, Inode tells an in-place rewrite from a
 * replacement, and WithoutPadding strips what a cut-off save leaves. Tests that need a locked
 * folder skip themselves when the file system will not lock it. The kill test runs the program
 * named by INI_SAVER and kills it at random moments.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/IniFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

// Makes a file or folder refuse changes while it lives: no write permission, and for root, who
// passes permission checks, the file system's immutable flag. A folder so locked refuses new
// files while the files in it stay writable.
class Locked {
 public:
  // If stat fails, nothing is changed and mode_ stays 0, so the destructor restores nothing.
  explicit Locked(const QString& path) : path_(QFile::encodeName(path)) {
    struct stat st {};
    if (::stat(path_.constData(), &st) != 0) return;
    // All of the mode bits are kept, special bits included, so the destructor can put back exactly
    // what was there.
    mode_ = st.st_mode & 07777;
    ::chmod(path_.constData(), mode_ & ~0222);
    // Root passes permission checks, so the immutable flag is what stops root. immutable_ records
    // whether setting it worked, so the destructor clears only a flag it set.
    if (::geteuid() == 0) immutable_ = SetImmutable(true);
  }
  // The flag is cleared before the chmod, because an immutable file or folder also refuses a
  // change of its mode.
  ~Locked() {
    if (immutable_) SetImmutable(false);
    // A mode_ of 0 means the constructor's stat failed.
    if (mode_) ::chmod(path_.constData(), mode_);
  }
  // Copying is deleted because each copy would restore the path again when it is destroyed.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  // Reads the inode flags, sets or clears FS_IMMUTABLE_FL in them and writes them back. It returns
  // false when the open or either ioctl fails.
  bool SetImmutable(bool on) {
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    // The && skips the set when the get failed, so flags left at 0 are never written back.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }

  QByteArray path_;
  mode_t mode_ = 0;
  bool immutable_ = false;
};

// True when no new file can be made in `folder` (the lock took effect).
bool RefusesNewFiles(const QString& folder) {
  // A probe file that cannot be created counts as locked. One that can be created is removed
  // again, so the folder's entries stay as they were.
  QFile probe(folder + "/probe");
  if (!probe.open(QIODevice::WriteOnly)) return true;
  probe.remove();
  return false;
}

// Gives 0 when stat fails, for example when there is no file. The tests compare the inode before
// and after a save to prove that the same file was rewritten in place.
ino_t Inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The file's text without the padding a save killed between its write and its cut leaves: a
// last line of spaces, which the reader skips.
QByteArray WithoutPadding(const QByteArray& bytes) {
  // When there is no newline, lastIndexOf gives -1 and lastLine is 0, so the whole text is
  // checked. For example, "[Options]\nA=1\n      " gives lastLine 14 and a last line of six
  // spaces, so the first 14 bytes are kept. A text that ends in a newline has an empty last line
  // and is returned unchanged.
  const qsizetype lastLine = bytes.lastIndexOf('\n') + 1;
  const QByteArray last = bytes.mid(lastLine);
  return !last.isEmpty() && last.count(' ') == last.size() ? bytes.left(lastLine) : bytes;
}

// Hidden and system entries are listed so that dot-files left by a save are counted. Sorting by
// name lets the results be compared with fixed lists.
QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class TestIniFile : public QObject {
  Q_OBJECT
 private slots:
  void readFindsKeysWhateverTheirCase_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The sample mixes LF and CRLF lines, has a comment line and has a value with spaces around
    // it. "Error" is the default, so rows that expect it show a key that was not found.
    const QByteArray file = "[Options]\nThread_Count=7\n; comment=9\n[OutPath]\r\nOutPath = /home/用户/输出 \r\n";
    QTest::newRow("exact") << file << "Options"
                           << "Thread_Count"
                           << "7";
    QTest::newRow("other case") << file << "options"
                                << "THREAD_COUNT"
                                << "7";
    QTest::newRow("crlf, utf-8, value kept as written") << file << "OutPath"
                                                        << "outpath" << QString(" /home/用户/输出 ");
    QTest::newRow("comment is no key") << file << "Options"
                                       << "; comment"
                                       << "Error";
    QTest::newRow("key of another section") << file << "OutPath"
                                            << "Thread_Count"
                                            << "Error";
    QTest::newRow("missing section") << file << "Skin"
                                     << "SetSkin"
                                     << "Error";
    // An empty value that is present must read as "", not as the default.
    QTest::newRow("empty value") << QByteArray("[Skin]\nSetSkin=\n") << "Skin"
                                 << "SetSkin"
                                 << "";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Skin]\nSetSkin=3\n") << "Skin"
                                     << "SetSkin"
                                     << "3";
    // Bytes that form no usable section or key must give the default rather than a match.
    QTest::newRow("garbage") << QByteArray("\x01\x02=\xff\n[[[\n=\n") << "Options"
                             << "x"
                             << "Error";
  }
  void readFindsKeysWhateverTheirCase() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    QVERIFY(WriteAll(path, content));
    // Each row's bytes are written exactly as given, then read through a fresh IniFile.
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
    // An empty before means no file at all (see the write step below), so the save creates the
    // file, with LF line ends.
    QTest::newRow("new file") << QByteArray() << "OutPath"
                              << "OutPath"
                              << "/a b/输出" << QByteArray("[OutPath]\nOutPath=/a b/输出\n");
    // The key matches whatever its case and is rewritten with the caller's spelling, while the
    // section header keeps its own spelling.
    QTest::newRow("replace in place, other case")
        << QByteArray("; mine\n[options]\nTHREAD_COUNT=3\nAfter_Done=1\n\n[Skin]\nSetSkin=2\n") << "Options"
        << "Thread_Count"
        << "5" << QByteArray("; mine\n[options]\nThread_Count=5\nAfter_Done=1\n\n[Skin]\nSetSkin=2\n");
    QTest::newRow("new key goes to the end of its section, before the blank line")
        << QByteArray("[Options]\nA=1\n\n[Skin]\nSetSkin=2\n") << "Options"
        << "B"
        << "2" << QByteArray("[Options]\nA=1\nB=2\n\n[Skin]\nSetSkin=2\n");
    QTest::newRow("new section at the end") << QByteArray("[Options]\nA=1\n") << "Skin"
                                            << "SetSkin"
                                            << "0" << QByteArray("[Options]\nA=1\n[Skin]\nSetSkin=0\n");
    QTest::newRow("crlf file stays crlf") << QByteArray("[Options]\r\nA=1\r\n") << "Options"
                                          << "A"
                                          << "2" << QByteArray("[Options]\r\nA=2\r\n");
    // Bytes that are not UTF-8, on lines the save does not touch, must come through unchanged.
    QTest::newRow("lines in another encoding stay byte for byte")
        << QByteArray("; \xc4\xe3\xba\xc3\n[Options]\nA=1\nOld=\xb5\xe7\n") << "Options"
        << "A"
        << "2" << QByteArray("; \xc4\xe3\xba\xc3\n[Options]\nA=2\nOld=\xb5\xe7\n");
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[Skin]\nSetSkin=1\n") << "Skin"
                                          << "SetSkin"
                                          << "2" << QByteArray("\xEF\xBB\xBF[Skin]\nSetSkin=2\n");
    QTest::newRow("no final newline, new key") << QByteArray("[Options]\nA=1") << "Options"
                                               << "B"
                                               << "x" << QByteArray("[Options]\nA=1\nB=x\n");
    // A replaced last line with no newline stays without one; compare the row before it, where a
    // key is appended.
    QTest::newRow("no final newline, replaced") << QByteArray("[Options]\nA=1") << "Options"
                                                << "A"
                                                << "2" << QByteArray("[Options]\nA=2");
    // Line ends are the lines' own: one CRLF does not spread to the other lines.
    QTest::newRow("one crlf line among lf lines") << QByteArray("; note\r\n[Options]\nA=1\nB=2\n") << "Options"
                                                  << "B"
                                                  << "3" << QByteArray("; note\r\n[Options]\nA=1\nB=3\n");
    QTest::newRow("replaced line keeps its crlf") << QByteArray("[Options]\nA=1\r\nB=2\n") << "Options"
                                                  << "A"
                                                  << "5" << QByteArray("[Options]\nA=5\r\nB=2\n");
    // The new line copies the end of the line it follows: A=1 ends in CRLF, so B=2 does too, even
    // though the blank line after it is LF.
    QTest::newRow("new key takes the end of the line before it")
        << QByteArray("[Options]\nA=1\r\n\n[Skin]\nSetSkin=1\n") << "Options"
        << "B"
        << "2" << QByteArray("[Options]\nA=1\r\nB=2\r\n\n[Skin]\nSetSkin=1\n");
    QTest::newRow("new key after an lf line in a crlf file") << QByteArray("[Options]\r\nA=1\n[Skin]\r\n") << "Options"
                                                             << "B"
                                                             << "2" << QByteArray("[Options]\r\nA=1\nB=2\n[Skin]\r\n");
    // A new section takes the CRLF of the file's last line, for both the header and the key.
    QTest::newRow("new section after a crlf last line")
        << QByteArray("[Options]\nA=1\r\n") << "Skin"
        << "SetSkin"
        << "0" << QByteArray("[Options]\nA=1\r\n[Skin]\r\nSetSkin=0\r\n");
    // With no final newline, the new key takes the CRLF of the line before the last one; the LF
    // row above it gives LF.
    QTest::newRow("no final newline in a crlf file, new key") << QByteArray("[Options]\r\nA=1") << "Options"
                                                              << "B"
                                                              << "x" << QByteArray("[Options]\r\nA=1\r\nB=x\r\n");
    // What an in-place save killed before its last step leaves after the new text.
    QTest::newRow("padding of a cut-off save goes") << QByteArray("[Options]\nA=1\n      ") << "Options"
                                                    << "A"
                                                    << "2" << QByteArray("[Options]\nA=2\n");
    // A lone carriage return inside a line is not a line end and must survive.
    QTest::newRow("carriage return inside a line stays") << QByteArray("[Options]\nNote=a\rb\nA=1\n") << "Options"
                                                         << "A"
                                                         << "2" << QByteArray("[Options]\nNote=a\rb\nA=2\n");
  }
  void writeKeepsEveryOtherLine() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    // Rows with no bytes leave no file at all, rather than an empty one.
    if (!before.isEmpty()) WriteAll(path, before);
    QVERIFY(platform::IniFile(path).WriteString(section, key, value));
    QCOMPARE(ReadAll(path), after);
    // The read-back checks that the text the save wrote parses to the value it was given.
    QCOMPARE(platform::IniFile(path).ReadString(section, key, "Error"), value);
  }

  void writeRefusesWhatWouldBreakTheFile_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("line feed in value") << "OutPath"
                                        << "OutPath"
                                        << "/tmp/a\n[Skin]";
    // A carriage return is refused as well as a line feed.
    QTest::newRow("carriage return in value") << "OutPath"
                                              << "OutPath"
                                              << "/tmp/a\rb";
    QTest::newRow("equals sign in key") << "Options"
                                        << "a=b"
                                        << "1";
    QTest::newRow("bracket in section") << "Op]tions"
                                        << "a"
                                        << "1";
    QTest::newRow("empty key") << "Options"
                               << ""
                               << "1";
    // Names that would read back as something else.
    QTest::newRow("key starting with ;") << "OutPath"
                                         << ";x"
                                         << "1";
    // This key and value would make the line "[x=]", which would read back as a section header.
    QTest::newRow("key starting with [") << "OutPath"
                                         << "[x"
                                         << "]";
    // The reader trims spaces around keys (see "OutPath = " above), so " x" would read back as
    // "x".
    QTest::newRow("key with a space before") << "OutPath"
                                             << " x"
                                             << "1";
    QTest::newRow("key with a space after") << "OutPath"
                                            << "x "
                                            << "1";
    QTest::newRow("section with a space around") << " OutPath"
                                                 << "x"
                                                 << "1";
    QTest::newRow("empty section") << ""
                                   << "x"
                                   << "1";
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
    // A refused write must leave the file unchanged, byte for byte.
    QCOMPARE(ReadAll(path), before);
  }

  // A settings file that cannot be read is never replaced by one that holds a single key.
  void unreadableFileIsNotOverwritten() {
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    // A folder at the settings path exists but cannot be read as a file, so writing one key there
    // would lose the old settings.
    QVERIFY(QDir(dir.path()).mkdir("option.ini"));  // exists, cannot be read as a file
    QVERIFY(!platform::IniFile(path).WriteString("Options", "A", "1"));
    QVERIFY(QFileInfo(path).isDir());
  }

  // The same writes in a folder that refuses a new file: the existing file is rewritten in
  // place, line ends and all, and no stray file is left beside it; without a file nothing can
  // be written.
  void writeInPlaceWhenTheFolderRefusesNewFiles_data() { writeKeepsEveryOtherLine_data(); }
  // Uses the same rows as writeKeepsEveryOtherLine, so the in-place save must give the same bytes.
  void writeInPlaceWhenTheFolderRefusesNewFiles() {
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    if (!before.isEmpty()) QVERIFY(WriteAll(path, before));
    // The inode is taken before the save, so the check after it proves the same file was rewritten
    // rather than replaced.
    const ino_t inode = Inode(path);
    bool written = false;
    {
      Locked folder(dir.path());
      // QSKIP returns from the test, and Locked's destructor still unlocks the folder so that
      // QTemporaryDir can remove it.
      if (!RefusesNewFiles(dir.path())) QSKIP("this file system cannot make a folder refuse new files");
      written = platform::IniFile(path).WriteString(section, key, value);
    }
    // In the new-file rows there is no file to rewrite and no new file can be made, so the write
    // must fail and create nothing.
    if (before.isEmpty()) {
      QVERIFY(!written);
      QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
      return;
    }
    QVERIFY(written);
    QCOMPARE(ReadAll(path), after);
    QCOMPARE(Inode(path), inode);
    // Only the settings file may remain: no temporary file left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"option.ini"});
  }

  void writeInPlaceThatFailsKeepsTheOldText_data() {
    QTest::addColumn<bool>("fileLocked");  // else: no room for a longer text
    QTest::newRow("file refuses changes too") << true;
    QTest::newRow("no room to grow") << false;
  }
  void writeInPlaceThatFailsKeepsTheOldText() {
    QFETCH(bool, fileLocked);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    // Mixed line ends and a trailing comment make any partial rewrite visible in the byte
    // comparison.
    const QByteArray before = "[OutPath]\r\nOutPath=/x\r\n; tail\n";
    QVERIFY(WriteAll(path, before));
    bool written = true;
    {
      Locked folder(dir.path());
      if (!RefusesNewFiles(dir.path())) QSKIP("this file system cannot make a folder refuse new files");
      std::optional<Locked> file;
      std::optional<testsupport::FileSizeLimit> full;
      if (fileLocked) {
        file.emplace(path);
      } else {
        // The limit lets the file grow by 8 bytes at most. The new value is 33 bytes against
        // "/x"'s 2, which is 31 bytes longer, so the save cannot fit. active() is checked so that
        // the row cannot pass without the limit in force.
        full.emplace(static_cast<rlim_t>(before.size() + 8));
        QVERIFY(full->active());
      }
      written = platform::IniFile(path).WriteString("OutPath", "OutPath", "/a/folder/longer/than/eight/bytes");
    }
    QVERIFY(!written);
    // The failed in-place save must leave the old text in full.
    QCOMPARE(ReadAll(path), before);
  }

  // A save killed at a random moment, over and over, in a folder that refuses new files (the
  // save goes in place) and in one that takes them (the save writes a file beside the old one
  // and renames it): the file always reads as the text before the save or the one after it,
  // never a mix, and never grows past the longer one. What the killed saves left beside it is
  // all recognised at the next start, and a user's copy stays.
  void killedSaveLeavesTheOldTextOrTheNew_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("in place") << true;
    QTest::newRow("beside, then renamed") << false;
  }
  void killedSaveLeavesTheOldTextOrTheNew() {
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    const QString path = dir.filePath("option.ini");
    // This name sits beside the settings file, and the cleanup of interrupted saves must not take
    // it.
    const QString backup = dir.filePath("option.ini.backup");
    // The two texts the saver writes in turn: only [SnapShot] Dir differs.
    const QByteArray head = "[OutPath]\nOutPath=/home/用户/Zantiv视频软件/输出\n[Skin]\nSetSkin=3\n[SnapShot]\nDir=";
    const QByteArray tail = "\nPicture=JPG\n[Options]\nThread_Count=2\nAfter_Done=0\n";
    const QByteArray dirs[2] = {"/home/用户/快照", "/home/用户/Zantiv视频软件/快照/一个很长的文件夹名字/更深的一层"};
    // The two texts differ only in Dir, so comparing the whole file tells which save finished
    // last. The longer text is the largest size the file may ever have.
    const QByteArray texts[2] = {head + dirs[0] + tail, head + dirs[1] + tail};
    QVERIFY(WriteAll(path, texts[0]));
    QVERIFY(WriteAll(backup, "a user's copy"));
    const ino_t inode = Inode(path);
    std::optional<Locked> folder;
    if (inPlace) {
      folder.emplace(dir.path());
      if (!RefusesNewFiles(dir.path())) QSKIP("this file system cannot make a folder refuse new files");
    }
    // The seed appears in every failure message, so a failing run's sleep times can be repeated.
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    int seen[2] = {0, 0};
    int padded = 0;
    for (int kill = 0; kill < 150; ++kill) {
      QProcess saver;
      saver.start(INI_SAVER, {path});
      // The saver prints "saving" only after its first save is complete. Each kill therefore comes
      // after one full save, plus a random 0 to 14999 microseconds.
      QVERIFY2(saver.waitForReadyRead(20000), qPrintable(saver.errorString()));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
      ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
      QVERIFY(saver.waitForFinished(20000));
      // The saver exits by itself only when a save fails (with status 1), so anything but a crash
      // exit means a failed save.
      QVERIFY2(saver.exitStatus() == QProcess::CrashExit, "the saver stopped before it was killed: a save failed");

      const QByteArray now = ReadAll(path);
      const QString where = QString("kill %1 (seed %2): ").arg(kill).arg(seed);
      // An in-place save may pad the file, but never past the longer of the two texts.
      QVERIFY2(now.size() <= texts[1].size(), qPrintable(where + "the file grew to " + QString::number(now.size())));
      const QByteArray text = WithoutPadding(now);
      const int which = text == texts[0] ? 0 : text == texts[1] ? 1 : -1;
      QVERIFY2(which >= 0, qPrintable(where + "neither text:\n" + QString::fromUtf8(now)));
      ++seen[which];
      // Padding left means the kill fell between the save's write and its cut.
      if (text != now) ++padded;
      // Reading through IniFile checks that the reader skips the padding and still finds keys
      // after Dir.
      QCOMPARE(platform::IniFile(path).ReadString("SnapShot", "Dir", "Error"), QString::fromUtf8(dirs[which]));
      QCOMPARE(platform::IniFile(path).ReadString("Options", "After_Done", "Error"), QString("0"));
    }
    qInfo("150 kills: %d left the shorter text, %d the longer, %d of them with padding", seen[0], seen[1], padded);
    QCOMPARE(ReadAll(backup), QByteArray("a user's copy"));
    if (inPlace) {
      // In place means the same inode and nothing new in the folder, the user's copy aside.
      QCOMPARE(Inode(path), inode);
      QCOMPARE(FolderEntries(dir.path()), (QStringList{"option.ini", "option.ini.backup"}));
      return;
    }
    // The leftovers, made old enough that no running program can be saving them.
    int leftovers = 0;
    // Saves killed before their rename leave files beside the settings file. Each one is dated an
    // hour back so that RemoveInterruptedSaves treats it as abandoned.
    for (const QString& name : FolderEntries(dir.path())) {
      if (name == "option.ini" || name == "option.ini.backup") continue;
      ++leftovers;
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::ReadWrite));
      QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    qInfo("%d leftovers of saves killed before their rename", leftovers);
    // The return value must count exactly the leftovers, and the user's copy must remain
    // afterwards.
    QCOMPARE(platform::IniFile::RemoveInterruptedSaves(path), leftovers);
    QCOMPARE(FolderEntries(dir.path()), (QStringList{"option.ini", "option.ini.backup"}));
  }

  // The save replaces the file with one of its own making: it keeps the old file's permissions,
  // a new file takes the umask's, and a link to the settings file stays a link to it.
  void saveKeepsPermissionsAndLinks_data() {
    // With umask 022, a new file gets 0666 & ~022 = 0644, which is what the "no file yet" row
    // expects.
    QTest::addColumn<int>("mode");  // 0: no file yet
    QTest::addColumn<bool>("link");
    QTest::newRow("private file") << 0600 << false;
    QTest::newRow("group may read") << 0640 << false;
    QTest::newRow("no file yet") << 0 << false;
    QTest::newRow("through a link") << 0644 << true;
  }
  void saveKeepsPermissionsAndLinks() {
    QFETCH(int, mode);
    QFETCH(bool, link);
    QTemporaryDir dir;
    // In the link row the real file is elsewhere.ini, and option.ini is a relative symlink to it.
    // The mode is checked on the real file.
    const QString real = dir.filePath(link ? "elsewhere.ini" : "option.ini");
    const QString path = dir.filePath("option.ini");
    if (mode) {
      QVERIFY(WriteAll(real, "[Skin]\nSetSkin=1\n"));
      QVERIFY(::chmod(QFile::encodeName(real).constData(), static_cast<mode_t>(mode)) == 0);
    }
    if (link) QVERIFY(QFile::link("elsewhere.ini", path));
    // The umask is set to a known value just for the save and restored at once, so the expected
    // mode of a new file is fixed.
    const mode_t mask = ::umask(022);
    const bool written = platform::IniFile(path).WriteString("Skin", "SetSkin", "2");
    ::umask(mask);
    QVERIFY(written);
    QCOMPARE(platform::IniFile(path).ReadString("Skin", "SetSkin", "Error"), QString("2"));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(real).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), mode ? mode : 0644);
    // A save through the link must leave option.ini a symlink and update the file it points to.
    QCOMPARE(QFileInfo(path).isSymLink(), link);
    const QStringList expected = link ? QStringList{"elsewhere.ini", "option.ini"} : QStringList{"option.ini"};
    QCOMPARE(FolderEntries(dir.path()), expected);
  }

  void writeIntoUnwritableFolderFailsQuietly() {
    QTemporaryDir dir;
    // The parent folder does not exist, so the save must fail and must not create the folder or
    // the file.
    const QString path = dir.filePath("missing-folder/option.ini");
    QVERIFY(!platform::IniFile(path).WriteString("A", "b", "c"));
    QVERIFY(!QFile::exists(path));
  }
};

// No widgets are shown, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_ini_file.moc"
