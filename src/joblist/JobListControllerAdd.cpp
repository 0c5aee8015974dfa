// Adding files to the job list: one file, several files, or every file of a folder. The files are
// read on worker threads, several at once, while the window goes on answering; each file read
// becomes a row on the UI thread in the order of the walk: its engine task and output are set,
// its free output name is decided, and the row is appended with its engine records beside it.
// While an add runs, the window locks the controls whose use would change the list or the choices
// the rows are made from.
#include "joblist/JobListController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>

#include <limits>

#include "engine/common/FFLogger.h"
#include "engine/conversion/FFmpegVCL.h"
#include "joblist/AddWalk.h"
#include "joblist/FolderListing.h"
#include "joblist/InputFilters.h"
#include "joblist/JobRow.h"
#include "joblist/OutputOptionsFromSettings.h"
#include "platform/Dialogs.h"
#include "platform/FileSystemPath.h"
#include "platform/JobListView.h"
#include "platform/ProgramPaths.h"
#include "platform/UiThreadDispatcher.h"
#include "presets/PresetController.h"

namespace joblist {

namespace {

// The most the UI thread does before it lets the window paint and answer again: so many rows, or
// so long, whichever comes first.
constexpr int kRowsPerSlice = 100;
constexpr qint64 kRowsSliceMs = 20;

constexpr int kLogWarning = 24;  // FFmpeg's AV_LOG_WARNING

bool IsExistingFile(const QString& path) { return IsRegularFile(path); }

}  // namespace

void JobListController::resetOpenDialogFilters() { openDialogFilters_ = DialogNameFilters(); }

bool JobListController::beginAddCommand() {
  // One add at a time: the next one would reset the settings the running one makes its rows from.
  if (addWalk_) return false;
  presets_.resetSettings();
  if (engine_.AVLibLoaded()) return true;
  const QString folder = QDir(platform::ProgramPaths::ProgramDir()).filePath(QStringLiteral("LibAV"));
  if (engine_.LoadAVLib(platform::FileSystemPath(folder))) return true;
  log(kLogWarning, QStringLiteral("Adding files: the media libraries cannot be used: %1")
                       .arg(QString::fromStdString(engine_.LastErrMsg)));
  return false;
}

JobListController::AddOutcome JobListController::addJobFile(const engine::ProbedFile& read) {
  const QString file = platform::FromFileSystem(read.path);
  const engine::TAVProbe& probe = read.probe;
  if (!read.readable) {
    log(kLogWarning, QStringLiteral("Adding \"%1\" skipped: %2").arg(file, QString::fromStdString(probe.LastErrMsg)));
    return AddOutcome::Skipped;
  }
  const int64_t duration = probe.FileStreamInfo.Duration;
  const int64_t size = probe.FileSize;
  presets::CurrentSettings& settings = presets_.currentSettings();
  settings.Video_AddFileName = file;

  JobSlot slot;
  engine::ResetInputOptions(slot.IO1);
  // The tag tells this file's task from every other, also once the task numbers are stale.
  slot.IO1.Tag = nextTaskTag_;
  nextTaskTag_ = nextTaskTag_ == std::numeric_limits<int>::max() ? 1 : nextTaskTag_ + 1;
  // The engine takes the probe's file as it is: no second opening.
  const int task = engine_.AddTask(probe, slot.IO1);
  if (task < 0) {
    log(kLogWarning, QStringLiteral("Adding \"%1\" refused: %2").arg(file, QString::fromStdString(engine_.LastErrMsg)));
    return AddOutcome::Refused;
  }
  links_.setPreviewFile(file);

  engine::ResetOutputOptions(slot.OO1);
  presets_.applyPreset(presets::PresetFor::AddedFile);
  presets_.listsToSettings();
  CurrentSettingsToOutputOptions(settings, slot.OO1);
  if (!engine_.SetOutputFile(task, platform::FileSystemPath(settings.Video_OutPutFileName), slot.OO1)) {
    log(kLogWarning, QStringLiteral("Adding \"%1\" refused: output \"%2\": %3")
                         .arg(file, settings.Video_OutPutFileName, QString::fromStdString(engine_.LastErrMsg)));
    if (!engine_.RemoveTask(task)) {
      log(kLogWarning, QStringLiteral("Removing the refused task of \"%1\" failed: %2")
                           .arg(file, QString::fromStdString(engine_.LastErrMsg)));
    }
    return AddOutcome::Refused;
  }

  w_.emptyPicture->hide();
  const engine::TOutputOptions& out = slot.OO1;
  QStringList cells;
  cells.reserve(kJobColumnCount);
  for (int c = 0; c < kJobColumnCount; ++c) cells << QString();
  cells[kColInputFile] = platform::FromFileSystem(slot.IO1.FileName);
  cells[kColDuration] = duration > 0 ? SecToDate(duration / 1000000) : QStringLiteral("N/A");
  cells[kColSize] = SizeText(size);
  cells[kColOutputName] = QFileInfo(platform::FromFileSystem(out.FileName)).fileName();
  cells[kColTaskNumber] = QString::number(task + 1);
  cells[kColPresetKey] = presets_.rowPresetKey();
  cells[kColOptionIndex] = presets_.optionIndexString();
  cells[kColVideoCodec] = QString::fromStdString(out.VideoCodec);
  cells[kColAudioCodec] = QString::fromStdString(out.AudioCodec);
  cells[kColAudioChannels] = QString::number(out.AudioChannels);
  cells[kColVideoTag] = QString::fromStdString(out.VideoTag);
  cells[kColFileExt] = QString::fromStdString(out.FileExt);
  cells[kColFrameSize] = QString::fromStdString(out.FrameSize);
  cells[kColVideoBitrate] = QString::number(out.VideoBitrate);
  cells[kColFrameRate] = QString::fromStdString(out.FrameRate);
  cells[kColAudioBitrate] = QString::number(out.AudioBitrate);
  cells[kColSampleRate] = QString::number(out.AudioSampleRate);
  cells[kColAspect] = QString::fromStdString(out.FrameAspectRatio);
  cells[kColDisableVideo] = settings.Video_DisableVideo ? QStringLiteral("True") : QStringLiteral("False");
  cells[kColTargetType] = settings.Video_TargetType;
  cells[kColNormType] = settings.Video_NormType;
  // The records go in first: the row's place is the records' place.
  slots_.resize(static_cast<size_t>(w_.list->rowCountValue()));
  slots_.push_back(std::move(slot));
  w_.list->appendRow(cells);
  return AddOutcome::Added;
}

void JobListController::selectLastRow() {
  const int last = w_.list->rowCountValue() - 1;
  if (last < 0) return;
  w_.list->setItemIndex(last);
  w_.list->setFocus();
  // The rows the add's last slice appended are not laid out yet, and a scroll would stop at the
  // end of the list as it was: lay them out first, then bring the row the preview shows into sight.
  w_.list->doItemsLayout();
  w_.list->scrollTo(w_.list->model()->index(last, 0));
}

void JobListController::startAddWalk(AddWalk::Command command, const QStringList& walk, int rowsBefore) {
  links_.lockForAdd(true);
  w_.window->setCursor(Qt::BusyCursor);
  // The readers post what they have read to this thread, never waiting for it to be taken.
  // A notification posted to this controller once it is gone is dropped by Qt.
  addWalk_ = std::make_unique<AddWalk>(command, walk, rowsBefore, platform::UiThreadDispatcher(this),
                                       [this] { queueAddReadFiles(); });
  addReadFiles();  // an empty walk is over at once
}

void JobListController::queueAddReadFiles() {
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

void JobListController::addReadFiles() {
  QElapsedTimer slice;
  slice.start();
  const int rowsBefore = w_.list->rowCountValue();
  for (int taken = 0; addWalk_ && !addWalk_->allTaken(); ++taken) {
    if (taken == kRowsPerSlice || slice.elapsed() >= kRowsSliceMs) {
      queueAddReadFiles();  // the rest once the window has painted and answered what came meanwhile
      break;
    }
    std::optional<engine::ProbedFile> read = addWalk_->takeNext();
    if (!read) break;  // the next file of the walk is still being read
    if (!read->isFile) {
      log(kLogWarning,
          QStringLiteral("Adding files ended: \"%1\" is no longer a file").arg(platform::FromFileSystem(read->path)));
      endAddWalk(false);
      return;
    }
    const AddOutcome outcome = addJobFile(*read);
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
  if (w_.list->rowCountValue() > rowsBefore) w_.list->scrollToBottom();
}

void JobListController::endAddWalk(bool reachedEnd) {
  const AddWalk::Command command = addWalk_->command();
  const int added = addWalk_->added;
  const int rowsBefore = addWalk_->rowsBefore();
  addWalk_.reset();  // reads still under way are broken off
  links_.lockForAdd(false);
  w_.window->unsetCursor();
  if (links_.closing() || !reachedEnd) return;
  switch (command) {
    case AddWalk::Command::OneFile:
      if (added == 0) return;
      w_.list->setFocus();
      selectLastRow();
      return;
    case AddWalk::Command::SeveralFiles:
      selectLastRow();
      return;
    case AddWalk::Command::Folder:
      selectLastRow();
      if (w_.list->rowCountValue() <= rowsBefore)
        platform::UserDialogs().Information(w_.window, QStringLiteral("在该目录没有发现可以用的视频或音频文件！"));
      return;
  }
}

void JobListController::cancelAdd() {
  if (addWalk_) endAddWalk(false);
}

void JobListController::addOneFile() {
  if (!beginAddCommand()) return;
  const QString file =
      platform::UserDialogs().OpenFile(w_.window, QStringLiteral("打开文件"), openDialogFilters_, oneFileDialog_);
  if (file.isEmpty()) return;  // cancelled
  if (!IsExistingFile(file)) {
    log(kLogWarning, QStringLiteral("Adding \"%1\" refused: it is not a regular file").arg(file));
    return;
  }
  startAddWalk(AddWalk::Command::OneFile, {file}, w_.list->rowCountValue());
}

void JobListController::addSeveralFiles() {
  if (!beginAddCommand()) return;
  const QStringList files =
      platform::UserDialogs().OpenFiles(w_.window, QStringLiteral("打开文件"), openDialogFilters_, severalFilesDialog_);
  if (files.isEmpty()) return;
  startAddWalk(AddWalk::Command::SeveralFiles, LastToFirst(files), w_.list->rowCountValue());
}

void JobListController::addFolder() {
  const int startCount = w_.list->rowCountValue();
  if (!beginAddCommand()) return;
  const std::optional<QString> folder =
      platform::UserDialogs().SelectFolder(w_.window, QStringLiteral("选择目录"), folderDialogDirectory_);
  if (!folder) return;
  folderDialogDirectory_ = *folder;
  QStringList leftOut;
  const std::optional<QStringList> files = GetFilenames(*folder, &leftOut);
  if (!files) return;
  for (const QString& path : leftOut) {
    log(kLogWarning, QStringLiteral("Adding \"%1\" refused: it is not a regular file").arg(path));
  }
  startAddWalk(AddWalk::Command::Folder, LastToFirst(*files), startCount);
}

}  // namespace joblist
