// Adding files to the job list: one file, several files, or every file of a folder. The files are
// read on worker threads, several at once, while the window goes on answering; each file read
// becomes a row on the UI thread in the order of the walk: its engine task and output are set,
// its free output name is decided, and the row is appended with its engine records beside it.
// While an add runs, the controls whose use would change the list or the choices the rows are
// made from are locked; the add commands are disabled while the engine works.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QToolButton>

#include <limits>

#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/AddWalk.h"
#include "joblist/FolderListing.h"
#include "joblist/InputFilters.h"
#include "joblist/JobRow.h"
#include "joblist/OutputOptionsFromSettings.h"
#include "optionlists/ParameterText.h"
#include "platform/Dialogs.h"
#include "platform/FileSystemPath.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/ProgramPaths.h"
#include "platform/TextListBox.h"
#include "presets/RowPresetKey.h"
#include "shell/TForm1.h"

namespace shell {

namespace {

// The most the UI thread does before it lets the window paint and answer again: so many rows, or
// so long, whichever comes first.
constexpr int kRowsPerSlice = 100;
constexpr qint64 kRowsSliceMs = 20;

bool IsExistingFile(const QString& path) { return joblist::IsRegularFile(path); }

}  // namespace

void TForm1::logJobList(int level, const QString& message) {
  if (FFLogger) FFLogger->Add(level, message.toStdString());
}

void TForm1::Button21Click() {
  OpenDialogFilters = joblist::DialogNameFilters();
}

bool TForm1::beginAddCommand() {
  // One add at a time: the next one would reset the settings the running one makes its rows from.
  if (addWalk_) return false;
  Button6Click();
  if (FFVCL->AVLibLoaded()) return true;
  const QString folder = QDir(platform::ProgramPaths::ProgramDir()).filePath(QStringLiteral("LibAV"));
  if (FFVCL->LoadAVLib(platform::FileSystemPath(folder))) return true;
  logJobList(kLogWarning, QStringLiteral("Adding files: the media libraries cannot be used: %1")
                              .arg(QString::fromStdString(FFVCL->LastErrMsg)));
  return false;
}

TForm1::AddOutcome TForm1::AddJobFile(const engine::ProbedFile& read) {
  const QString file = platform::FromFileSystem(read.path);
  const engine::TAVProbe& probe = read.probe;
  if (!read.readable) {
    logJobList(kLogWarning, QStringLiteral("Adding \"%1\" skipped: %2").arg(file, QString::fromStdString(probe.LastErrMsg)));
    return AddOutcome::Skipped;
  }
  const int64_t duration = probe.FileStreamInfo.Duration;
  const int64_t size = probe.FileSize;
  CurrentSettings.Video_AddFileName = file;

  joblist::JobSlot slot;
  engine::ResetInputOptions(slot.IO1);
  // The tag tells this file's task from every other, also once the task numbers are stale.
  slot.IO1.Tag = nextTaskTag_;
  nextTaskTag_ = nextTaskTag_ == std::numeric_limits<int>::max() ? 1 : nextTaskTag_ + 1;
  // The engine takes the probe's file as it is: no second opening.
  const int task = FFVCL->AddTask(probe, slot.IO1);
  if (task < 0) {
    logJobList(kLogWarning, QStringLiteral("Adding \"%1\" refused: %2").arg(file, QString::fromStdString(FFVCL->LastErrMsg)));
    return AddOutcome::Refused;
  }
  preview_->setFileName(file);

  engine::ResetOutputOptions(slot.OO1);
  Button5Click(PresetFor::AddedFile);
  Button13Click();
  joblist::CurrentSettingsToOutputOptions(CurrentSettings, slot.OO1);
  if (!FFVCL->SetOutputFile(task, platform::FileSystemPath(CurrentSettings.Video_OutPutFileName), slot.OO1)) {
    logJobList(kLogWarning, QStringLiteral("Adding \"%1\" refused: output \"%2\": %3")
                                .arg(file, CurrentSettings.Video_OutPutFileName,
                                     QString::fromStdString(FFVCL->LastErrMsg)));
    if (!FFVCL->RemoveTask(task)) {
      logJobList(kLogWarning, QStringLiteral("Removing the refused task of \"%1\" failed: %2")
                                  .arg(file, QString::fromStdString(FFVCL->LastErrMsg)));
    }
    return AddOutcome::Refused;
  }

  bsSkinPanel5->hide();
  const engine::TOutputOptions& out = slot.OO1;
  QStringList cells;
  cells.reserve(joblist::kJobColumnCount);
  for (int c = 0; c < joblist::kJobColumnCount; ++c) cells << QString();
  cells[joblist::kColInputFile] = platform::FromFileSystem(slot.IO1.FileName);
  cells[joblist::kColDuration] = duration > 0 ? joblist::SecToDate(duration / 1000000) : QStringLiteral("N/A");
  cells[joblist::kColSize] = joblist::SizeText(size);
  cells[joblist::kColOutputName] = QFileInfo(platform::FromFileSystem(out.FileName)).fileName();
  cells[joblist::kColTaskNumber] = QString::number(task + 1);
  cells[joblist::kColPresetKey] =
      presets::RowPresetKey({bsSkinOfficeComboBox2->itemIndex(), bsSkinOfficeComboBox1->itemIndex()});
  optionlists::OptionPositions positions{};
  for (optionlists::OptionParameter p : optionlists::kOptionIndexOrder)
    positions[optionlists::IndexOf(p)] = parameterList(p)->itemIndex();
  cells[joblist::kColOptionIndex] = optionlists::EncodeOptionIndexString(positions);
  cells[joblist::kColVideoCodec] = QString::fromStdString(out.VideoCodec);
  cells[joblist::kColAudioCodec] = QString::fromStdString(out.AudioCodec);
  cells[joblist::kColAudioChannels] = QString::number(out.AudioChannels);
  cells[joblist::kColVideoTag] = QString::fromStdString(out.VideoTag);
  cells[joblist::kColFileExt] = QString::fromStdString(out.FileExt);
  cells[joblist::kColFrameSize] = QString::fromStdString(out.FrameSize);
  cells[joblist::kColVideoBitrate] = QString::number(out.VideoBitrate);
  cells[joblist::kColFrameRate] = QString::fromStdString(out.FrameRate);
  cells[joblist::kColAudioBitrate] = QString::number(out.AudioBitrate);
  cells[joblist::kColSampleRate] = QString::number(out.AudioSampleRate);
  cells[joblist::kColAspect] = QString::fromStdString(out.FrameAspectRatio);
  cells[joblist::kColDisableVideo] =
      CurrentSettings.Video_DisableVideo ? QStringLiteral("True") : QStringLiteral("False");
  cells[joblist::kColTargetType] = CurrentSettings.Video_TargetType;
  cells[joblist::kColNormType] = CurrentSettings.Video_NormType;
  // The records go in first: the row's place is the records' place.
  JobSlots.resize(static_cast<size_t>(lvFiles->rowCountValue()));
  JobSlots.push_back(std::move(slot));
  lvFiles->appendRow(cells);
  // The row commands come on when the walk is over: until then the list is the add's.
  return AddOutcome::Added;
}

void TForm1::selectLastRow() {
  const int last = lvFiles->rowCountValue() - 1;
  if (last < 0) return;
  lvFiles->setItemIndex(last);
  lvFiles->setFocus();
  // The rows the add's last slice appended are not laid out yet, and a scroll would stop at the
  // end of the list as it was: lay them out first, then bring the row the preview shows into sight.
  lvFiles->doItemsLayout();
  lvFiles->scrollTo(lvFiles->model()->index(last, 0));
}

bool TForm1::addingFiles() const {
  return addWalk_ != nullptr;
}

void TForm1::startAddWalk(joblist::AddWalk::Command command, const QStringList& walk, int rowsBefore) {
  lockControlsForAdd();
  setCursor(Qt::BusyCursor);
  // The readers post what they have read to this thread, never waiting for it to be taken.
  addWalk_ = std::make_unique<joblist::AddWalk>(command, walk, rowsBefore, UiThreadDispatcher(this),
                                                [this] { queueAddReadFiles(); });
  addReadFiles();  // an empty walk is over at once
}

void TForm1::queueAddReadFiles() {
  // However many reads come in at once, the rows are made in one slice per turn of the event loop.
  if (addSliceQueued_) return;
  addSliceQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        addSliceQueued_ = false;
        addReadFiles();
      },
      Qt::QueuedConnection);
}

void TForm1::addReadFiles() {
  QElapsedTimer slice;
  slice.start();
  const int rowsBefore = lvFiles->rowCountValue();
  for (int taken = 0; addWalk_ && !addWalk_->allTaken(); ++taken) {
    if (taken == kRowsPerSlice || slice.elapsed() >= kRowsSliceMs) {
      queueAddReadFiles();  // the rest once the window has painted and answered what came meanwhile
      break;
    }
    std::optional<engine::ProbedFile> read = addWalk_->takeNext();
    if (!read) break;  // the next file of the walk is still being read
    if (!read->isFile) {
      logJobList(kLogWarning, QStringLiteral("Adding files ended: \"%1\" is no longer a file")
                                  .arg(platform::FromFileSystem(read->path)));
      endAddWalk(false);
      return;
    }
    const AddOutcome outcome = AddJobFile(*read);
    if (outcome == AddOutcome::Refused) {
      endAddWalk(false);
      return;
    }
    if (outcome == AddOutcome::Added) ++addWalk_->added;
  }
  if (addWalk_ && addWalk_->allTaken()) {
    endAddWalk(true);
    return;
  }
  // The rows coming in are the add's progress: the newest stays in sight.
  if (lvFiles->rowCountValue() > rowsBefore) lvFiles->scrollToBottom();
}

void TForm1::endAddWalk(bool reachedEnd) {
  const joblist::AddWalk::Command command = addWalk_->command();
  const int added = addWalk_->added;
  const int rowsBefore = addWalk_->rowsBefore();
  addWalk_.reset();  // reads still under way are broken off
  unlockControlsAfterAdd();
  if (added > 0) setRowCommandsEnabled(true);
  unsetCursor();
  if (closing_ || !reachedEnd) return;
  switch (command) {
    case joblist::AddWalk::Command::OneFile:
      if (added == 0) return;
      lvFiles->setFocus();
      selectLastRow();
      return;
    case joblist::AddWalk::Command::SeveralFiles:
      selectLastRow();
      return;
    case joblist::AddWalk::Command::Folder:
      selectLastRow();
      if (lvFiles->rowCountValue() <= rowsBefore)
        platform::UserDialogs().Information(this, QStringLiteral("在该目录没有发现可以用的视频或音频文件！"));
      return;
  }
}

void TForm1::cancelAddWalk() {
  if (addWalk_) endAddWalk(false);
}

void TForm1::lockControlsForAdd() {
  // Everything that would change the rows, or the preset and lists the next rows are made from.
  std::vector<QWidget*> widgets{bsSkinMenuSpeedButton1, bsSkinButton7, bsSkinButton21, bsSkinButton8,
                                bsSkinButton2,          bsSkinButton3, bsSkinButton4,  bsSkinButton5,
                                lvFiles,                bsSkinOfficeComboBox2, bsSkinOfficeComboBox1};
  for (optionlists::OptionParameter p : optionlists::kOptionIndexOrder) widgets.push_back(parameterList(p));
  addLockedWidgets_.clear();
  for (QWidget* w : widgets) {
    addLockedWidgets_.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  }
  addLockedActions_.clear();
  for (QAction* a : {N2, N3, N21, N1111, N2222, N3331, N6, N7, N9, N10, N26, N12}) {
    addLockedActions_.emplace_back(a, a->isEnabled());
    a->setEnabled(false);
  }
}

void TForm1::unlockControlsAfterAdd() {
  for (const auto& [w, enabled] : addLockedWidgets_) w->setEnabled(enabled);
  for (const auto& [a, enabled] : addLockedActions_) a->setEnabled(enabled);
  addLockedWidgets_.clear();
  addLockedActions_.clear();
}

void TForm1::btnAddClick() {
  if (!beginAddCommand()) return;
  const QString file = platform::UserDialogs().OpenFile(this, QStringLiteral("打开文件"), OpenDialogFilters, OpenDialog1);
  if (file.isEmpty()) return;  // cancelled
  if (!IsExistingFile(file)) {
    logJobList(kLogWarning, QStringLiteral("Adding \"%1\" refused: it is not a regular file").arg(file));
    return;
  }
  startAddWalk(joblist::AddWalk::Command::OneFile, {file}, lvFiles->rowCountValue());
}

void TForm1::Button8Click() {
  if (!beginAddCommand()) return;
  const QStringList files = platform::UserDialogs().OpenFiles(this, QStringLiteral("打开文件"), OpenDialogFilters, OpenDialog2);
  if (files.isEmpty()) return;
  startAddWalk(joblist::AddWalk::Command::SeveralFiles, joblist::LastToFirst(files), lvFiles->rowCountValue());
}

void TForm1::Button12Click() {
  const int startCount = lvFiles->rowCountValue();
  if (!beginAddCommand()) return;
  const std::optional<QString> folder =
      platform::UserDialogs().SelectFolder(this, QStringLiteral("选择目录"), bsSkinSelectDirectoryDialog1Directory);
  if (!folder) return;
  bsSkinSelectDirectoryDialog1Directory = *folder;
  QStringList leftOut;
  const std::optional<QStringList> files = joblist::GetFilenames(*folder, &leftOut);
  if (!files) return;
  for (const QString& path : leftOut) {
    logJobList(kLogWarning, QStringLiteral("Adding \"%1\" refused: it is not a regular file").arg(path));
  }
  startAddWalk(joblist::AddWalk::Command::Folder, joblist::LastToFirst(*files), startCount);
}

void TForm1::N21Click() {
  Button12Click();
}

void TForm1::N2222Click() {
  Button8Click();
}

void TForm1::N3331Click() {
  Button12Click();
}

}  // namespace shell
