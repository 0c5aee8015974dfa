#pragma once
// Scripted stand-ins for the dialogs and desktop services, for window tests.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <deque>
#include <functional>
#include <optional>

#include "platform/DesktopServices.h"
#include "platform/Dialogs.h"
#include "platform/ProgramPaths.h"

namespace testsupport {

struct ShownMessage {
  QString kind;  // "information" or "warning"
  QString caption;
  QString text;
};

class FakeDialogs final : public platform::Dialogs {
 public:
  FakeDialogs() { platform::SetUserDialogs(this); }
  ~FakeDialogs() override { platform::SetUserDialogs(nullptr); }

  // Answers, taken in order; an empty queue answers "cancelled".
  std::deque<QString> openFileAnswers;
  std::deque<QStringList> openFilesAnswers;
  std::deque<QString> folderAnswers;  // a null QString answers "cancelled"

  std::deque<int> skinAnswers;  // -1 answers "Cancel"
  QList<int> skinDialogStarts;  // the position each skin dialog opened at

  QList<ShownMessage> messages;
  QStringList folderStartDirs;
  QStringList lastFilters;
  QStringList titles;            // every chooser's title, in order
  QStringList openStartFolders;  // the folder each open dialog started in

  QString OpenFile(QWidget*, const QString& title, const QStringList& filters,
                   platform::FileDialogMemory& memory) override {
    opened(title, filters, memory);
    if (openFileAnswers.empty()) return {};
    QString a = openFileAnswers.front();
    openFileAnswers.pop_front();
    if (!a.isEmpty()) platform::RememberChoice(memory, a, filters.value(0));
    return a;
  }
  QStringList OpenFiles(QWidget*, const QString& title, const QStringList& filters,
                        platform::FileDialogMemory& memory) override {
    opened(title, filters, memory);
    if (openFilesAnswers.empty()) return {};
    QStringList a = openFilesAnswers.front();
    openFilesAnswers.pop_front();
    if (!a.isEmpty()) platform::RememberChoice(memory, a.first(), filters.value(0));
    return a;
  }
  std::optional<QString> SelectFolder(QWidget*, const QString& title, const QString& startDir) override {
    titles << title;
    folderStartDirs << startDir;
    if (folderAnswers.empty()) return std::nullopt;
    const QString a = folderAnswers.front();
    folderAnswers.pop_front();
    if (a.isNull()) return std::nullopt;
    return std::make_optional(a);
  }
  void Information(QWidget*, const QString& text) override {
    show(ShownMessage{"information", QStringLiteral("提示"), text});
  }
  void Warning(QWidget*, const QString& caption, const QString& text) override {
    show(ShownMessage{"warning", caption, text});
  }
  // Runs while a message box is "open", as the user would leave it: a test may spin the event
  // loop here, as the real box's own loop does.
  std::function<void(const ShownMessage&)> whileOpen;
  int openBoxes = 0;     // message boxes open now, one inside another
  int deepestBoxes = 0;  // the most ever open at once
  std::optional<int> SelectSkin(QWidget*, const QStringList&, const QStringList&, int current) override {
    skinDialogStarts << current;
    if (skinAnswers.empty()) return std::nullopt;
    const int a = skinAnswers.front();
    skinAnswers.pop_front();
    if (a < 0) return std::nullopt;
    return a;
  }

 private:
  void show(const ShownMessage& message) {
    messages << message;
    deepestBoxes = std::max(deepestBoxes, ++openBoxes);
    if (whileOpen) whileOpen(message);
    --openBoxes;
  }
  void opened(const QString& title, const QStringList& filters, const platform::FileDialogMemory& memory) {
    titles << title;
    lastFilters = filters;
    openStartFolders << platform::OpenDialogStartFolder(memory);
  }
};

class FakeDesktop final : public platform::DesktopServices {
 public:
  FakeDesktop() { platform::SetDesktopServices(this); }
  ~FakeDesktop() override { platform::SetDesktopServices(nullptr); }

  QStringList openedFolders;  // every folder the program asked to open
  QList<QUrl> openedAddresses;
  int powerOffRequests = 0;
  QStringList playedSounds;    // every sound the program asked to play
  bool powerOffAnswer = true;  // what the login manager answers

  bool OpenFolder(const QString& path) override {
    openedFolders << path;
    return true;
  }
  bool OpenAddress(const QUrl& address) override {
    openedAddresses << address;
    return true;
  }
  // Answers from the event loop, as the login manager's reply arrives.
  void PowerOff(PowerOffAnswer answered) override {
    ++powerOffRequests;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [answered, accepted = powerOffAnswer] {
          if (answered) answered(accepted);
        },
        Qt::QueuedConnection);
  }
  bool PlaySound(const QString& path) override {
    playedSounds << path;
    return QFileInfo(path).isFile();
  }
};

// A private settings folder and home for one test: option.ini and the default folders live inside.
class TempProgramPaths {
 public:
  TempProgramPaths() {
    QDir(dir_.path()).mkpath("config");
    QDir(dir_.path()).mkpath("home");
    platform::ProgramPaths::Override({dir_.filePath("config"), dir_.filePath("home"), dir_.filePath("program")});
  }
  ~TempProgramPaths() { platform::ProgramPaths::Override({}); }
  QString root() const { return dir_.path(); }
  QString settingsFile() const { return platform::ProgramPaths::SettingsFile(); }
  QString home() const { return dir_.filePath("home"); }

 private:
  QTemporaryDir dir_;
};

}  // namespace testsupport
