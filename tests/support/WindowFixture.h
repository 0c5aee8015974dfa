#pragma once
// One set of program windows for a window test, with its own option.ini and home folder and
// scripted dialogs and desktop services. Made in a test's init() and dropped in its cleanup().
#include <QAction>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "engine/conversion/FFmpegVCL.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"
#include "support/FakeDesktop.h"

namespace testsupport {

struct WindowFixture {
  // Declared in the order they must exist; the windows go first when the fixture is dropped.
  TempProgramPaths paths;
  FakeDialogs dialogs;
  FakeDesktop desktop;
  shell::Windows windows = shell::CreateWindows();
};

// Every command that needs a row, and its menu entry, in one text: "1" enabled, "0" disabled.
// Order: 删除, 重命名, 清空, 开始, then 删除选择, 重新命名, 清空文件, 开始转换.
inline QString RowCommandStates(const shell::TForm1& f) {
  QString s;
  for (const QWidget* w : {static_cast<const QWidget*>(f.bsSkinButton7), static_cast<const QWidget*>(f.bsSkinButton21),
                           static_cast<const QWidget*>(f.bsSkinButton8), static_cast<const QWidget*>(f.bsSkinButton2)})
    s += w->isEnabled() ? '1' : '0';
  for (const QAction* a : {f.N9, f.N26, f.N10, f.N12}) s += a->isEnabled() ? '1' : '0';
  return s;
}

// Turns the event loop until the add under way is over: an add reads its files on worker threads
// and makes the rows as the reads come in. False when it is still going after `timeoutMs`.
inline bool AddOver(const shell::TForm1& f, int timeoutMs = 300000) {
  const QDeadlineTimer deadline(timeoutMs);
  while (f.jobList().addingFiles() && !deadline.hasExpired()) QTest::qWait(2);
  return !f.jobList().addingFiles();
}

// The run is over: "清空" is back and the engine has let its workers go.
inline bool RunOver(const shell::TForm1& f) { return f.bsSkinButton8->isEnabled() && !f.FFVCL->Working(); }

}  // namespace testsupport
