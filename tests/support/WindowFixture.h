#pragma once
// One set of program windows for a window test, with its own option.ini and home folder and
// scripted dialogs and desktop services. Made in a test's init() and dropped in its cleanup().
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

}  // namespace testsupport
