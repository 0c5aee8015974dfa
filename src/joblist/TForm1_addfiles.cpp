// Adding files to the job list: one file, several files, or every file of a folder. Each file is
// probed, given its engine task and output, and becomes a row with its engine records beside it.
// Everything runs on the UI thread; the add commands are disabled while the engine works.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <limits>

#include "engine/FFLogger.h"
#include "engine/FFmpegVCL.h"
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


bool IsExistingFile(const QString& path) { return joblist::IsRegularFile(path); }

}  // namespace

void TForm1::logJobList(int level, const QString& message) {
  if (FFLogger) FFLogger->Add(level, message.toStdString());
}

void TForm1::Button21Click() {
  OpenDialogFilters = joblist::DialogNameFilters();
}

bool TForm1::beginAddCommand() {
  Button6Click();
  if (FFVCL->AVLibLoaded()) return true;
  const QString folder = QDir(platform::ProgramPaths::ProgramDir()).filePath(QStringLiteral("LibAV"));
  if (FFVCL->LoadAVLib(platform::FileSystemPath(folder))) return true;
  logJobList(kLogWarning, QStringLiteral("Adding files: the media libraries cannot be used: %1")
                              .arg(QString::fromStdString(FFVCL->LastErrMsg)));
  return false;
}

TForm1::AddOutcome TForm1::AddJobFile(const QString& file) {
  engine::TAVProbe& probe = FFVCL->AVProbe;
  if (!probe.LoadFile(platform::FileSystemPath(file), std::string())) {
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
  T_Movie_PLayer_FileName = file;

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
  setRowCommandsEnabled(true);
  return AddOutcome::Added;
}

void TForm1::selectLastRow() {
  if (lvFiles->rowCountValue() > 0) {
    lvFiles->setItemIndex(lvFiles->rowCountValue() - 1);
    lvFiles->setFocus();
  }
}

void TForm1::btnAddClick() {
  if (!beginAddCommand()) return;
  const QString file = platform::UserDialogs().OpenFile(this, QStringLiteral("打开文件"), OpenDialogFilters, OpenDialog1);
  if (file.isEmpty()) return;  // cancelled
  if (!IsExistingFile(file)) {
    logJobList(kLogWarning, QStringLiteral("Adding \"%1\" refused: it is not a regular file").arg(file));
    return;
  }
  if (AddJobFile(file) != AddOutcome::Added) return;
  lvFiles->setFocus();
  selectLastRow();
}

bool TForm1::addFilesLastToFirst(const QStringList& files) {
  for (qsizetype i = files.size() - 1; i >= 0; --i) {
    const QString& file = files[i];
    if (!IsExistingFile(file)) {
      logJobList(kLogWarning, QStringLiteral("Adding files ended: \"%1\" is no longer a file").arg(file));
      return false;
    }
    if (AddJobFile(file) == AddOutcome::Refused) return false;
  }
  return true;
}

void TForm1::Button8Click() {
  if (!beginAddCommand()) return;
  const QStringList files = platform::UserDialogs().OpenFiles(this, QStringLiteral("打开文件"), OpenDialogFilters, OpenDialog2);
  if (files.isEmpty()) return;
  if (!addFilesLastToFirst(files)) return;
  selectLastRow();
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
  if (!addFilesLastToFirst(*files)) return;
  selectLastRow();
  if (lvFiles->rowCountValue() <= startCount)
    platform::UserDialogs().Information(this, QStringLiteral("在该目录没有发现可以用的视频或音频文件！"));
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
