// Adding files through the real main window and engine: one file, several files and a folder,
// the cells of an added row, the stopping rules, and many files at once.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/conversion/FFmpegVCL.h"
#include "joblist/InputFilters.h"
#include "joblist/JobRow.h"
#include "optionlists/ParameterText.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"
#include "support/SlowShare.h"
#include "support/TestMedia.h"
#include "support/WindowFixture.h"

namespace {

const QString kNothingUsable = QStringLiteral("在该目录没有发现可以用的视频或音频文件！");

QStringList Column(const platform::JobListView& list, int column) {
  QStringList cells;
  for (int r = 0; r < list.rowCountValue(); ++r) cells << list.cell(r, column);
  return cells;
}

bool LogHas(const shell::TForm1& f, const QString& part) {
  for (const QString& line : f.mmoLog())
    if (line.contains(part)) return true;
  return false;
}

// The name of the i-th of many copies in a folder: "f007.mp4".
QString NumberedName(int i, const QString& extension) {
  return QString("f%1.%2").arg(i, 3, 10, QChar('0')).arg(extension);
}

// Fills `folder` with `count` copies of `source`, numbered from 0.
bool FillWithCopies(const QTemporaryDir& folder, const QString& source, int count) {
  const QString extension = QFileInfo(source).suffix();
  for (int i = 0; i < count; ++i)
    if (!QFile::copy(source, folder.filePath(NumberedName(i, extension)))) return false;
  return true;
}

// The row counts of the list at each of its paints while an add was under way.
class PaintsWhileAdding : public QObject {
 public:
  explicit PaintsWhileAdding(shell::TForm1& f) : f_(f) { f.lvFiles->viewport()->installEventFilter(this); }
  QList<int> rows;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && f_.jobList().addingFiles()) rows << f_.lvFiles->rowCountValue();
    return false;
  }

 private:
  shell::TForm1& f_;
};

// Every control an add locks: what would change the rows, or the preset and lists the next rows
// are made from. "1" enabled, "0" disabled.
QString AddLockedStates(const shell::TForm1& f) {
  QString s;
  QList<const QWidget*> widgets{f.bsSkinMenuSpeedButton1, f.bsSkinButton7,        f.bsSkinButton21,
                                f.bsSkinButton8,          f.bsSkinButton2,        f.bsSkinButton3,
                                f.bsSkinButton4,          f.bsSkinButton5,        f.lvFiles,
                                f.bsSkinOfficeComboBox2,  f.bsSkinOfficeComboBox1};
  for (optionlists::OptionParameter p : optionlists::kOptionIndexOrder) widgets << f.presets().parameterList(p);
  for (const QWidget* w : widgets) s += w->isEnabled() ? '1' : '0';
  s += ' ';
  for (const QAction* a : {f.N2, f.N3, f.N21, f.N1111, f.N2222, f.N3331, f.N6, f.N7, f.N9, f.N10, f.N26, f.N12})
    s += a->isEnabled() ? '1' : '0';
  return s;
}

}  // namespace

class TestJobListAdd : public QObject {
  Q_OBJECT

  QTemporaryDir media_;
  QString clip_, tone_, raw_, text_;
  std::unique_ptr<testsupport::WindowFixture> fixture_;
  testsupport::TempProgramPaths* paths_ = nullptr;
  testsupport::FakeDialogs* dialogs_ = nullptr;
  shell::Windows* windows_ = nullptr;
  shell::TForm1* f_ = nullptr;

  QString copyOf(const QString& source, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    return QFile::copy(source, path) ? path : QString();
  }
  QString outputFolder() const { return f_->Video_OutPut_Folder_Edit->text(); }
  QString rowCommands() const { return testsupport::RowCommandStates(*f_); }

 private slots:
  void initTestCase() {
    clip_ = media_.filePath("clip.mp4");
    tone_ = media_.filePath("tone.wav");
    raw_ = media_.filePath("raw.h264");
    text_ = media_.filePath("notes.txt");
    QString error;
    QVERIFY2(testsupport::MakeClip(clip_, 1, 160, 120, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::MakeClip(tone_, 1, 0, 0, "25", true, &error), qPrintable(error));
    QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "1", "-c:v", "libx264",
                                     "-f", "h264", raw_},
                                    &error),
             qPrintable(error));
    QFile t(text_);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("not a media file\n");
  }

  void init() {
    fixture_ = std::make_unique<testsupport::WindowFixture>();
    paths_ = &fixture_->paths;
    dialogs_ = &fixture_->dialogs;
    windows_ = &fixture_->windows;
    f_ = windows_->form1.get();
    QDir().mkpath(outputFolder());
  }
  void cleanup() { fixture_.reset(); }

  void oneFileAddsARowWithItsTaskAndRecords_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("duration");
    QTest::newRow("video with sound") << "clip.mp4"
                                      << "00:00:01";
    QTest::newRow("sound only") << "tone.wav"
                                << "00:00:01";
    QTest::newRow("duration unknown") << "raw.h264"
                                      << "N/A";
  }
  void oneFileAddsARowWithItsTaskAndRecords() {
    QFETCH(QString, file);
    QFETCH(QString, duration);
    const QString path = media_.filePath(file);
    QCOMPARE(f_->jobList().openDialogFilters(), joblist::DialogNameFilters());
    QVERIFY(f_->bsSkinPanel5->isVisibleTo(f_));
    dialogs_->openFileAnswers.push_back(path);
    f_->N2->trigger();
    QVERIFY(testsupport::AddOver(*f_));

    QCOMPARE(dialogs_->lastFilters, joblist::DialogNameFilters());
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(list.rowCountValue(), 1);
    QCOMPARE(list.cell(0, joblist::kColInputFile), path);
    QCOMPARE(list.cell(0, joblist::kColDuration), duration);
    QCOMPARE(list.cell(0, joblist::kColSize), joblist::SizeText(QFileInfo(path).size()));
    QCOMPARE(list.cell(0, joblist::kColOutputName), QFileInfo(path).completeBaseName() + ".wma");
    for (int c : {4, 5, 6, 7}) QCOMPARE(list.cell(0, c), QString());
    QCOMPARE(list.cell(0, joblist::kColTaskNumber), QString("1"));
    QCOMPARE(list.cell(0, joblist::kColPresetKey), QString("100"));
    QCOMPARE(list.cell(0, joblist::kColOptionIndex), QString("000014000005"));
    QCOMPARE(list.cell(0, joblist::kColAudioCodec), QString("wmav2"));
    QCOMPARE(list.cell(0, joblist::kColDisableVideo), QString("True"));

    QCOMPARE(list.itemIndex(), 0);
    QVERIFY(!f_->bsSkinPanel5->isVisibleTo(f_));
    QCOMPARE(rowCommands(), QString("11111111"));
    QCOMPARE(f_->preview().fileName(), path);
    // The engine holds the file's task with the output the row names.
    QCOMPARE(f_->FFVCL->TaskCount(), 1);
    QCOMPARE(f_->jobList().jobSlots().size(), size_t(1));
    const joblist::JobSlot& slot = f_->jobList().jobSlots()[0];
    QCOMPARE(QString::fromStdString(slot.IO1.FileName), path);
    QCOMPARE(QString::fromStdString(slot.OO1.FileName), QDir(outputFolder()).filePath(list.cell(0, 3)));
    QCOMPARE(f_->FFVCL->TaskInput(0)->Tag, slot.IO1.Tag);
    QVERIFY(dialogs_->messages.isEmpty());
  }

  // The rows that are not selected keep the cells of the add: numbers from the engine's record.
  void severalFilesAddLastToFirstAndSelectTheLastRow() {
    const QString a = copyOf(clip_, media_.filePath("several/a.mp4"));
    const QString b = copyOf(tone_, media_.filePath("several/b.wav"));
    const QString c = copyOf(clip_, media_.filePath("several/c.mp4"));
    dialogs_->openFilesAnswers.push_back({a, b, c});
    f_->N2222->trigger();
    QVERIFY(testsupport::AddOver(*f_));

    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(Column(list, joblist::kColInputFile), QStringList({c, b, a}));
    QCOMPARE(Column(list, joblist::kColTaskNumber), QStringList({"1", "2", "3"}));
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"c.wma", "b.wma", "a.wma"}));
    QCOMPARE(Column(list, joblist::kColPresetKey), QStringList({"100", "100", "100"}));
    QCOMPARE(list.cell(0, joblist::kColOptionIndex), QString("000014000005"));
    QCOMPARE(list.itemIndex(), 2);
    QCOMPARE(f_->jobList().jobSlots().size(), size_t(3));
    for (int r = 0; r < 3; ++r)
      QCOMPARE(QString::fromStdString(f_->jobList().jobSlots()[size_t(r)].IO1.FileName), list.cell(r, 0));
    // Add-time cells of a row never selected: unset numbers as the engine's "-1", no extension.
    QStringList settings;
    for (int col = joblist::kFirstSettingsColumn; col <= joblist::kLastSettingsColumn; ++col)
      settings << list.cell(0, col);
    const engine::TOutputOptions& out = f_->jobList().jobSlots()[0].OO1;
    QCOMPARE(settings, QStringList({"", "wmav2", "2", "", "", "", "-1", "", QString::number(out.AudioBitrate),
                                    QString::number(out.AudioSampleRate), "", "True", "", ""}));
    QVERIFY(out.AudioBitrate > 0);
    QVERIFY(out.AudioSampleRate > 0);
  }

  // The preset key and the list positions are read at the moment of the add, whatever was chosen.
  void rowRemembersTheChoiceOfTheMoment() {
    f_->bsSkinOfficeComboBox2->setItemIndex(5);
    f_->bsSkinOfficeComboBox1->setItemIndex(2);
    f_->bsSkinComboBox2->setItemIndex(1);  // another video bitrate than the preset's default
    optionlists::OptionPositions positions{};
    for (optionlists::OptionParameter p : optionlists::kOptionIndexOrder)
      positions[optionlists::IndexOf(p)] = f_->presets().parameterList(p)->itemIndex();
    dialogs_->openFilesAnswers.push_back({clip_, tone_});
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(list.rowCountValue(), 2);
    QCOMPARE(list.cell(0, joblist::kColPresetKey), QString("602"));
    QCOMPARE(list.cell(0, joblist::kColOptionIndex), optionlists::EncodeOptionIndexString(positions));
    QCOMPARE(list.cell(0, joblist::kColVideoCodec), QString::fromStdString(f_->jobList().jobSlots()[0].OO1.VideoCodec));
    QVERIFY(!list.cell(0, joblist::kColVideoCodec).isEmpty());
    QCOMPARE(list.cell(0, joblist::kColVideoBitrate), QString::number(f_->jobList().jobSlots()[0].OO1.VideoBitrate));
    QCOMPARE(list.cell(0, joblist::kColDisableVideo), QString("False"));
    QCOMPARE(f_->bsSkinOfficeComboBox1->itemIndex(), 2);
  }

  // A folder's files, sorted by name and walked from the last: text files are skipped, and
  // neither a sub-folder nor a pipe is opened.
  void folderAddsItsMediaFiles() {
    const QString folder = media_.filePath("folder");
    QVERIFY(!copyOf(clip_, folder + "/b.mp4").isEmpty());
    QVERIFY(!copyOf(tone_, folder + "/a.wav").isEmpty());
    QVERIFY(!copyOf(clip_, folder + "/.hidden.mp4").isEmpty());
    QVERIFY(!copyOf(text_, folder + "/notes.txt").isEmpty());
    QVERIFY(!copyOf(clip_, folder + "/sub/inner.mp4").isEmpty());
    QCOMPARE(mkfifo(QFile::encodeName(folder + "/pipe.mp4").constData(), 0600), 0);

    dialogs_->folderAnswers.push_back(folder);
    f_->N21->trigger();
    QVERIFY(testsupport::AddOver(*f_));
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(Column(list, joblist::kColInputFile),
             QStringList({folder + "/b.mp4", folder + "/a.wav", folder + "/.hidden.mp4"}));
    QCOMPARE(list.itemIndex(), 2);
    QVERIFY(dialogs_->messages.isEmpty());
    // The refused file stays silent for the user, but the log says why.
    QTRY_VERIFY(LogHas(*f_, "notes.txt"));

    // The dialog opens again at the folder confirmed last; cancelling adds nothing.
    dialogs_->folderAnswers.push_back(QString());
    f_->N3331->trigger();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(dialogs_->folderStartDirs.last(), folder);
    QCOMPARE(list.rowCountValue(), 3);
    QVERIFY(dialogs_->messages.isEmpty());
  }

  // A music folder with its pictures: the picture demuxers open their file again by name and
  // used to bring the window down. Pictures are one-frame videos, added like any other file.
  void folderWithPicturesBesideASong() {
    const QString folder = media_.filePath("album");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!copyOf(tone_, folder + "/song.wav").isEmpty());
    const QStringList pictures{"folder.jpg", "cover.png", "back.tga", "anim.gif"};
    for (const QString& name : pictures) {
      QString error;
      QVERIFY2(testsupport::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=300x300:rate=5", "-frames:v",
                                       name.endsWith(".gif") ? "3" : "1", folder + "/" + name},
                                      &error),
               qPrintable(error));
    }
    dialogs_->folderAnswers.push_back(folder);
    f_->N21->trigger();
    QVERIFY(testsupport::AddOver(*f_));
    platform::JobListView& list = *f_->lvFiles;
    // Sorted by name, walked from the last.
    QCOMPARE(Column(list, joblist::kColInputFile),
             QStringList({folder + "/song.wav", folder + "/folder.jpg", folder + "/cover.png", folder + "/back.tga",
                          folder + "/anim.gif"}));
    QCOMPARE(list.itemIndex(), 4);
    QVERIFY(dialogs_->messages.isEmpty());
    for (int r = 0; r < list.rowCountValue(); ++r)
      QCOMPARE(list.cell(r, joblist::kColSize), joblist::SizeText(QFileInfo(list.cell(r, 0)).size()));
  }

  void folderWithoutUsableFilesSaysSo_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("rowBefore");
    QTest::newRow("empty folder") << QStringList() << false;
    QTest::newRow("only a sub-folder") << QStringList({"sub/inner.mp4"}) << false;
    QTest::newRow("only a text file, rows before") << QStringList({"notes.txt"}) << true;
  }
  void folderWithoutUsableFilesSaysSo() {
    QFETCH(QStringList, files);
    QFETCH(bool, rowBefore);
    QTemporaryDir folder;
    for (const QString& name : files)
      QVERIFY(!copyOf(name.endsWith(".txt") ? text_ : clip_, folder.filePath(name)).isEmpty());
    if (rowBefore) {
      dialogs_->openFilesAnswers.push_back({clip_, tone_});
      f_->Button8Click();
      QVERIFY(testsupport::AddOver(*f_));
      f_->lvFiles->setItemIndex(0);
    }
    const int before = f_->lvFiles->rowCountValue();
    dialogs_->folderAnswers.push_back(folder.path());
    f_->Button12Click();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(f_->lvFiles->rowCountValue(), before);
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, kNothingUsable);
    QCOMPARE(dialogs_->messages[0].caption, QString("提示"));
    QCOMPARE(f_->lvFiles->itemIndex(), before - 1);
  }

  // Each rule that ends a several-files walk, and the one that only skips a file.
  void severalFilesStoppingRules_data() {
    QTest::addColumn<QString>("middle");  // what the second of three chosen files is
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<QString>("logged");
    QTest::newRow("vanished file ends the walk") << "gone" << QStringList({"c.mp4"}) << -1 << 1 << "gone.mp4";
    QTest::newRow("probe refusal skips") << "text" << QStringList({"c.mp4", "a.mp4"}) << 1 << 2 << "b.mp4";
    QTest::newRow("refused output ends the walk") << "output" << QStringList({"c.mp4"}) << -1 << 1 << "b.wma";
  }
  void severalFilesStoppingRules() {
    QFETCH(QString, middle);
    QFETCH(QStringList, rows);
    QFETCH(int, selected);
    QFETCH(int, tasks);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    const QString a = copyOf(clip_, dir.filePath("a.mp4"));
    const QString c = copyOf(clip_, dir.filePath("c.mp4"));
    QString b = dir.filePath("b.mp4");
    if (middle == "gone") b = dir.filePath("gone.mp4");
    if (middle == "text") QVERIFY(!copyOf(text_, b).isEmpty());
    if (middle == "output") {
      QVERIFY(!copyOf(clip_, b).isEmpty());
      // A folder where b's output would go: the engine refuses to write onto it.
      QVERIFY(QDir(outputFolder()).mkpath("b.wma"));
    }
    dialogs_->openFilesAnswers.push_back({a, b, c});
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
    QStringList names;
    for (const QString& p : Column(*f_->lvFiles, 0)) names << QFileInfo(p).fileName();
    QCOMPARE(names, rows);
    QCOMPARE(f_->lvFiles->itemIndex(), selected);
    QCOMPARE(f_->FFVCL->TaskCount(), tasks);
    QCOMPARE(f_->jobList().jobSlots().size(), size_t(rows.size()));
    QVERIFY(dialogs_->messages.isEmpty());
    QTRY_VERIFY2(LogHas(*f_, logged), qPrintable(logged));
  }

  void oneFileStoppingRules_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << "";
    QTest::newRow("no such file") << "missing.mp4";
    QTest::newRow("a folder") << ".";
    QTest::newRow("a pipe, which would never end") << "fifo.mp4";
    QTest::newRow("probe refusal") << "notes.txt";
    QTest::newRow("refused output") << "clip.mp4";
  }
  void oneFileStoppingRules() {
    QFETCH(QString, answer);
    if (answer == "clip.mp4") QVERIFY(QDir(outputFolder()).mkpath("clip.wma"));
    if (answer == "fifo.mp4" && !QFileInfo::exists(media_.filePath(answer)))
      QCOMPARE(mkfifo(QFile::encodeName(media_.filePath(answer)).constData(), 0600), 0);
    dialogs_->openFileAnswers.push_back(answer.isEmpty() ? QString() : media_.filePath(answer));
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(f_->lvFiles->rowCountValue(), 0);
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    QVERIFY(f_->jobList().jobSlots().empty());
    QCOMPARE(rowCommands(), QString("00000000"));
    QVERIFY(f_->bsSkinPanel5->isVisibleTo(f_));
    QVERIFY(dialogs_->messages.isEmpty());
    // The user is told nothing, but the log says which file was refused.
    if (!answer.isEmpty()) QTRY_VERIFY2(LogHas(*f_, media_.filePath(answer)), qPrintable(answer));
  }

  // Adding a file while another row is selected leaves that row's cells as they were.
  void addLeavesTheSelectedRowAlone() {
    dialogs_->openFileAnswers.push_back(clip_);
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    const QStringList before = f_->lvFiles->rowCells(0);
    dialogs_->openFileAnswers.push_back(tone_);
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(f_->lvFiles->rowCells(0), before);
    QCOMPARE(f_->lvFiles->itemIndex(), 1);
    // The same file twice: two rows, two outputs that do not collide.
    dialogs_->openFileAnswers.push_back(clip_);
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(Column(*f_->lvFiles, 3), QStringList({"clip.wma", "tone.wma", "clip_1.wma"}));
  }

  // Selecting rows never renames their outputs: the restore's pass over the category's first
  // preset (2000, ".avi") takes no name, and a name the user gave survives.
  void selectingRowsKeepsTheirOutputNames() {
    const QString movie = copyOf(clip_, media_.filePath("names/movie.mkv"));
    const QString inOutput = copyOf(clip_, QDir(outputFolder()).filePath("clip.avi"));
    platform::JobListView& list = *f_->lvFiles;
    const auto addWith = [&](int preset, const QString& file) {
      list.setItemIndex(-1);                       // the choice is for the next file, not for a row
      f_->bsSkinOfficeComboBox2->setItemIndex(4);  // Android视频
      f_->bsSkinOfficeComboBox1->setItemIndex(preset);
      dialogs_->openFileAnswers.push_back(file);
      f_->btnAddClick();
      QVERIFY(testsupport::AddOver(*f_));
    };
    addWith(0, movie);     // 2000: movie.avi
    addWith(1, movie);     // 2001: movie.mp4 is free, and the restore on selection keeps it
    addWith(1, inOutput);  // an input in the output folder, but its output is clip.mp4
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"movie.avi", "movie.mp4", "clip.mp4"}));
    QCOMPARE(list.itemIndex(), 2);

    // The user names the second row "movie" again: clicking away and back keeps it.
    list.setItemIndex(1);
    f_->bsSkinButton21Click();
    f_->edt->setText("movie");
    f_->edtExit();
    QCOMPARE(list.cell(1, joblist::kColOutputName), QString("movie.mp4"));
    f_->bsSkinButton21Click();
    f_->edt->setText("film");
    f_->edtExit();
    for (int row : {0, 1, 2, 1, 0, 1}) list.setItemIndex(row);
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"movie.avi", "film.mp4", "clip.mp4"}));

    // A preset of the row's own extension leaves the name; another extension is made free once.
    f_->bsSkinOfficeComboBox1->setItemIndex(2);  // 2002, ".mp4"
    QCOMPARE(list.cell(1, joblist::kColOutputName), QString("film.mp4"));
    list.setItemIndex(0);
    f_->bsSkinOfficeComboBox1->setItemIndex(2);
    QCOMPARE(list.cell(0, joblist::kColOutputName), QString("movie.mp4"));
    list.setItemIndex(2);
    f_->bsSkinOfficeComboBox1->setItemIndex(0);  // 2000: clip.avi is the row's own input
    QCOMPARE(list.cell(2, joblist::kColOutputName), QString("clip_1.avi"));
    for (int row : {0, 1, 2}) list.setItemIndex(row);
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"movie.mp4", "film.mp4", "clip_1.avi"}));
    // The engine's records keep the name the row had when it was added or renamed.
    QCOMPARE(QFileInfo(QString::fromStdString(f_->jobList().jobSlots()[1].OO1.FileName)).fileName(),
             QString("film.mp4"));
  }

  // Files added with a disc preset carry no frame size, frame rate, bitrate or sample rate of
  // the lists' defaults: the disc standard decides them, also for the rows never selected.
  void discPresetAddsLeaveValuesToTheStandard() {
    f_->bsSkinOfficeComboBox2->setItemIndex(17);  // VCD视频
    f_->bsSkinOfficeComboBox1->setItemIndex(1);   // 2501, NTSC VCD
    QCOMPARE(f_->bsSkinComboBox2->shownText(), QString("528 kbps"));
    dialogs_->openFilesAnswers.push_back({clip_, tone_});
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(list.rowCountValue(), 2);
    QCOMPARE(list.itemIndex(), 1);
    for (int r = 0; r < 2; ++r) {
      const engine::TOutputOptions& out = f_->jobList().jobSlots()[size_t(r)].OO1;
      QVERIFY(out.VideoBitrate <= 0);
      QVERIFY(out.AudioBitrate <= 0);
      QVERIFY(out.AudioSampleRate <= 0);
      QVERIFY(out.FrameSize.empty());
      QVERIFY(out.FrameRate.empty());
      QCOMPARE(out.TargetType, engine::ttVCD);
      QCOMPARE(out.NormType, engine::ntNTSC);
      QCOMPARE(list.cell(r, joblist::kColFrameSize), QString());
      QCOMPARE(list.cell(r, joblist::kColTargetType), QString("vcd"));
    }
    QCOMPARE(list.cell(0, joblist::kColVideoBitrate), QString("-1"));     // unset, as the engine's record has it
    QCOMPARE(list.cell(1, joblist::kColVideoBitrate), QString("-1000"));  // the selected row, restored

    // A list the user changed before adding is the user's value.
    list.setItemIndex(-1);
    f_->bsSkinComboBox2->setItemIndex(7);  // "2000 kbps"
    dialogs_->openFileAnswers.push_back(clip_);
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(f_->jobList().jobSlots()[2].OO1.VideoBitrate, 2000000);
    QCOMPARE(list.cell(2, joblist::kColVideoBitrate), QString("2000000"));
    QVERIFY(f_->jobList().jobSlots()[2].OO1.FrameSize.empty());
  }

  // The names the rows hold follow removing, moving and clearing rows.
  void namesComeFreeWithTheirRows() {
    platform::JobListView& list = *f_->lvFiles;
    dialogs_->openFilesAnswers.push_back({clip_, tone_});
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"tone.wma", "clip.wma"}));
    list.setItemIndex(1);
    f_->bsSkinButton3Click();  // up: the names move with their rows
    dialogs_->openFileAnswers.push_back(clip_);
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"clip.wma", "tone.wma", "clip_1.wma"}));

    list.setItemIndex(0);
    f_->btnRemoveClick();
    dialogs_->openFileAnswers.push_back(clip_);
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"tone.wma", "clip_1.wma", "clip.wma"}));

    f_->btnClearClick();
    dialogs_->openFilesAnswers.push_back({tone_, clip_});
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(Column(list, joblist::kColOutputName), QStringList({"clip.wma", "tone.wma"}));
  }

  // No cap on the number of files: 600 files added and removed, the records in step throughout.
  void sixHundredFilesAddedAndRemoved() {
    QTemporaryDir folder;
    QVERIFY(FillWithCopies(folder, tone_, 600));
    dialogs_->folderAnswers.push_back(folder.path());
    f_->Button12Click();
    QVERIFY(testsupport::AddOver(*f_));
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(list.rowCountValue(), 600);
    QCOMPARE(f_->FFVCL->TaskCount(), 600);
    QCOMPARE(f_->jobList().jobSlots().size(), size_t(600));
    QCOMPARE(list.cell(0, 0), folder.filePath("f599.wav"));
    QCOMPARE(list.cell(599, 0), folder.filePath("f000.wav"));
    QCOMPARE(list.cell(599, joblist::kColTaskNumber), QString("600"));
    QCOMPARE(list.itemIndex(), 599);
    QCOMPARE(QString::fromStdString(f_->jobList().jobSlots()[599].IO1.FileName), folder.filePath("f000.wav"));

    // Removing from the middle keeps rows, records and tasks together.
    for (int k = 0; k < 300; ++k) {
      list.setItemIndex(list.rowCountValue() / 2);
      f_->btnRemoveClick();
    }
    QCOMPARE(list.rowCountValue(), 300);
    QCOMPARE(f_->FFVCL->TaskCount(), 300);
    for (int r = 0; r < 300; ++r) {
      QCOMPARE(list.cell(r, joblist::kColTaskNumber), QString::number(r + 1));
      QCOMPARE(QString::fromStdString(f_->FFVCL->TaskInput(r)->FileName), list.cell(r, 0));
      QCOMPARE(QString::fromStdString(f_->jobList().jobSlots()[size_t(r)].IO1.FileName), list.cell(r, 0));
    }
    while (list.rowCountValue() > 0) {
      list.setItemIndex(0);
      f_->btnRemoveClick();
    }
    QCOMPARE(f_->FFVCL->TaskCount(), 0);
    QVERIFY(f_->jobList().jobSlots().empty());
    QVERIFY(f_->bsSkinPanel5->isVisibleTo(f_));
  }

  // A few hundred files: the command returns to the event loop at once; timers tick and the list
  // paints rows while files are still being read; what would change the list is locked until
  // the last row is in; and the rows come out in the walk's order with the last one selected.
  void windowAnswersWhileManyFilesAreAdded() {
    QTemporaryDir folder;
    const int count = 300;
    QVERIFY(FillWithCopies(folder, clip_, count));
    dialogs_->openFileAnswers.push_back(tone_);
    f_->btnAddClick();
    QVERIFY(testsupport::AddOver(*f_));
    const QString idle = AddLockedStates(*f_);
    // Lists the preset leaves nothing to choose in are disabled of their own.
    QVERIFY2(idle.startsWith("11111111111") && idle.endsWith(" 111111111111"), qPrintable(idle));
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_));

    PaintsWhileAdding paints(*f_);
    int ticksWhileAdding = 0;
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, [&] { ticksWhileAdding += f_->jobList().addingFiles() ? 1 : 0; });
    ticks.start(1);
    dialogs_->folderAnswers.push_back(folder.path());
    f_->N21->trigger();
    QVERIFY(f_->jobList().addingFiles());
    QCOMPARE(AddLockedStates(*f_), QString("00000000000000000 000000000000"));
    QCOMPARE(f_->cursor().shape(), Qt::BusyCursor);
    // Another add while this one runs is no add: no dialog opens.
    const qsizetype choosers = dialogs_->titles.size();
    f_->btnAddClick();
    f_->Button8Click();
    f_->Button12Click();
    QCOMPARE(dialogs_->titles.size(), choosers);
    QVERIFY(testsupport::AddOver(*f_));
    ticks.stop();

    QVERIFY2(ticksWhileAdding > 0, "no timer ran while the files were read");
    bool partial = false;
    for (int rows : paints.rows) partial = partial || (rows > 1 && rows < count + 1);
    QVERIFY2(partial, qPrintable(QString("paints while adding, by rows: %1").arg(paints.rows.size())));
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(list.rowCountValue(), count + 1);
    for (int r = 1; r <= count; ++r)
      QCOMPARE(list.cell(r, joblist::kColInputFile), folder.filePath(NumberedName(count - r, "mp4")));
    QCOMPARE(Column(list, joblist::kColTaskNumber).last(), QString::number(count + 1));
    QCOMPARE(list.itemIndex(), count);
    QCOMPARE(f_->FFVCL->TaskCount(), count + 1);
    QCOMPARE(f_->jobList().jobSlots().size(), size_t(count + 1));
    QCOMPARE(AddLockedStates(*f_), idle);
    QCOMPARE(f_->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(dialogs_->messages.isEmpty());
  }

  // The row an add selects, which the preview shows, is in sight when the add ends: after a short
  // and a long folder, after several files, and after one file below rows that fill the list.
  void addedRowSelectedInSight_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<int>("files");
    QTest::newRow("folder of 12") << "folder" << 0 << 12;
    QTest::newRow("folder of 120") << "folder" << 0 << 120;
    QTest::newRow("folder of 12 below 20 rows") << "folder" << 20 << 12;
    QTest::newRow("several files") << "several" << 0 << 30;
    QTest::newRow("one file below 20 rows") << "one" << 20 << 1;
  }
  void addedRowSelectedInSight() {
    QFETCH(QString, command);
    QFETCH(int, rowsBefore);
    QFETCH(int, files);
    QTemporaryDir before, added;
    QVERIFY(FillWithCopies(before, tone_, rowsBefore));
    QVERIFY(FillWithCopies(added, tone_, files));
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_));
    platform::JobListView& list = *f_->lvFiles;
    if (rowsBefore > 0) {
      dialogs_->folderAnswers.push_back(before.path());
      f_->Button12Click();
      QVERIFY(testsupport::AddOver(*f_));
      // The user looks at the top of the list again before the next add.
      list.setItemIndex(0);
      list.scrollToTop();
      QCoreApplication::processEvents();
    }
    if (command == "folder") {
      dialogs_->folderAnswers.push_back(added.path());
      f_->N21->trigger();
    } else if (command == "several") {
      QStringList chosen;
      for (int i = 0; i < files; ++i) chosen << added.filePath(NumberedName(i, "wav"));
      dialogs_->openFilesAnswers.push_back(chosen);
      f_->N2222->trigger();
    } else {
      dialogs_->openFileAnswers.push_back(added.filePath(NumberedName(0, "wav")));
      f_->btnAddClick();
    }
    QVERIFY(testsupport::AddOver(*f_));
    QCOMPARE(list.rowCountValue(), rowsBefore + files);
    QCOMPARE(list.itemIndex(), rowsBefore + files - 1);
    QCoreApplication::processEvents();
    // The whole selected row, its cells as painted, lies inside the list's visible area.
    const QRect row = list.cellRect(list.itemIndex(), 0).united(list.cellRect(list.itemIndex(), 3));
    QVERIFY2(
        list.viewport()->rect().contains(row),
        qPrintable(
            QString("row at y %1..%2, visible 0..%3").arg(row.top()).arg(row.bottom()).arg(list.viewport()->height())));
    // The grab shows the selection's colour along the row: in each pixel column of the row,
    // between the focus frame a focused list draws around it, some pixel has that colour.
    const QImage shot = list.viewport()->grab().toImage();
    const QColor highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
    int highlighted = 0;
    for (int x = row.left(); x <= row.right(); ++x) {
      bool found = false;
      for (int y = row.top() + 2; y <= row.bottom() - 2 && !found; ++y) found = shot.pixelColor(x, y) == highlight;
      highlighted += found ? 1 : 0;
    }
    QVERIFY2(highlighted > row.width() / 2, qPrintable(QString("%1 of %2").arg(highlighted).arg(row.width())));
  }

  // Files read ahead of a file that ends the walk are not added: the rows stop where the walk
  // stopped, as a walk reading one file at a time stops.
  void filesReadAheadOfAStopAreNotAdded_data() {
    QTest::addColumn<QString>("stop");
    QTest::newRow("a vanished file") << "gone";
    QTest::newRow("a refused output") << "output";
  }
  void filesReadAheadOfAStopAreNotAdded() {
    QFETCH(QString, stop);
    QTemporaryDir dir;
    QStringList chosen;
    for (int i = 0; i < 60; ++i) {
      const QString name = QString("f%1").arg(i, 2, 10, QChar('0'));
      // Every seventh is no media: skipped, the walk goes on.
      chosen << (i % 7 == 3 ? copyOf(text_, dir.filePath(name + ".mp4")) : copyOf(clip_, dir.filePath(name + ".mp4")));
    }
    const int stopAt = 20;  // taken 40th of the 60, walking from the last
    if (stop == "gone") QVERIFY(QFile::remove(chosen[stopAt]));
    if (stop == "output") QVERIFY(QDir(outputFolder()).mkpath(QFileInfo(chosen[stopAt]).completeBaseName() + ".wma"));
    dialogs_->openFilesAnswers.push_back(chosen);
    f_->Button8Click();
    QVERIFY(testsupport::AddOver(*f_));

    QStringList expected;
    for (int i = 59; i > stopAt; --i)
      if (i % 7 != 3) expected << chosen[i];
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(Column(list, joblist::kColInputFile), expected);
    QCOMPARE(list.itemIndex(), -1);
    QCOMPARE(f_->FFVCL->TaskCount(), int(expected.size()));
    QCOMPARE(f_->jobList().jobSlots().size(), size_t(expected.size()));
    QCOMPARE(rowCommands(), QString("11111111"));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  // Closing the window while files are read ends the add: no row after the close, no selection,
  // no message, rows and records in step, and the window goes without waiting out the reads.
  void closingDuringAnAddEndsIt_data() {
    QTest::addColumn<int>("rowsAtClose");
    QTest::newRow("before the first row") << 0;
    QTest::newRow("once rows are coming in") << 10;
  }
  void closingDuringAnAddEndsIt() {
    QFETCH(int, rowsAtClose);
    QTemporaryDir folder;
    const int count = 600;
    QVERIFY(FillWithCopies(folder, clip_, count));
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_));
    bool addingAtClose = false;
    int rowsWhenClosed = -1;
    const auto closeNow = [&] {
      addingAtClose = f_->jobList().addingFiles();
      f_->close();
      rowsWhenClosed = f_->lvFiles->rowCountValue();
    };
    QMetaObject::Connection onRows;
    if (rowsAtClose > 0) {
      // Closed from the event loop, as the user's click on the frame would.
      onRows = connect(f_->lvFiles->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (f_->lvFiles->rowCountValue() == rowsAtClose) QTimer::singleShot(0, f_, closeNow);
      });
    }
    dialogs_->folderAnswers.push_back(folder.path());
    f_->N21->trigger();
    if (rowsAtClose == 0) closeNow();
    QTRY_VERIFY_WITH_TIMEOUT(rowsWhenClosed >= 0, 120000);
    disconnect(onRows);
    QVERIFY(addingAtClose);
    QVERIFY(!f_->jobList().addingFiles());
    QTest::qWait(100);
    platform::JobListView& list = *f_->lvFiles;
    QCOMPARE(list.rowCountValue(), rowsWhenClosed);
    QVERIFY(rowsWhenClosed >= rowsAtClose && rowsWhenClosed < count);
    QCOMPARE(list.itemIndex(), -1);
    QCOMPARE(f_->FFVCL->TaskCount(), rowsWhenClosed);
    QCOMPARE(f_->jobList().jobSlots().size(), size_t(rowsWhenClosed));
    QVERIFY(dialogs_->messages.isEmpty());
  }

  // 文件 › 退出 while the add's readers wait on a share that does not answer: the window goes
  // and the event loop ends at once, and the readers, answered after the window is gone, post
  // nothing to it.
  void closingWhileTheShareHoldsTheReads() {
    if (QString(SLOW_SHARE_FS).isEmpty()) QSKIP("built without FUSE");
    QTemporaryDir folder;
    QVERIFY(FillWithCopies(folder, clip_, 12));
    testsupport::SlowShare share(SLOW_SHARE_FS, folder.path(), media_.filePath("share"),
                                 media_.filePath("share-control"));
    if (!share.mounted()) QSKIP("FUSE cannot be mounted here");
    f_->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_));
    share.tell("hold");
    dialogs_->folderAnswers.push_back(share.path(QString()));
    f_->N21->trigger();
    QVERIFY(f_->jobList().addingFiles());

    // Lets the share answer after a while, so that a window that waits for it ends the test.
    std::atomic<bool> over{false};
    std::thread patience([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!over && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      share.tell(QString());
    });
    QElapsedTimer sinceExit;
    QTimer::singleShot(0, f_, [&] {
      // The user's way: the menu bar's "文件", then "退出" in the menu it opens.
      QMenu* file = f_->bsSkinMainMenuBar1->findChild<QMenu*>("N1");
      QTest::mouseClick(f_->bsSkinMainMenuBar1, Qt::LeftButton, {},
                        f_->bsSkinMainMenuBar1->actionGeometry(file->menuAction()).center());
      QTRY_VERIFY(file->isVisible());
      sinceExit.start();
      QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(f_->N4).center());
    });
    QTimer::singleShot(20000, qApp, &QCoreApplication::quit);  // a test that fails still ends
    QApplication::exec();
    const qint64 ms = sinceExit.elapsed();
    const bool shownAfter = f_->isVisible();
    const bool closing = f_->closing();
    const int rows = f_->lvFiles->rowCountValue();
    // The program's end: the window goes while the share still holds the reads, then it answers.
    fixture_.reset();
    over = true;
    patience.join();
    QTest::qWait(300);  // what the readers would post arrives meanwhile
    QVERIFY(sinceExit.isValid());
    QVERIFY(!shownAfter);
    QVERIFY2(ms < 500, qPrintable(QString("the event loop ended %1 ms after 退出").arg(ms)));
    QVERIFY(closing);
    QCOMPARE(rows, 0);
  }
};

QTEST_MAIN(TestJobListAdd)
#include "tst_job_list_add.moc"
