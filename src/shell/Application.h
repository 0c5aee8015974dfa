#pragma once
#include <memory>

class QCoreApplication;

namespace shell {

class TerminationSignals;
class TForm1;
class TForm2;
class TForm5;

// The program's windows, created in their fixed order: main window, about box, options dialog.
struct Windows {
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm5> form5;
  Windows();
  Windows(Windows&&) noexcept;
  ~Windows();
};

// Names, locale and Chinese translations of the application object.
void PrepareApplication(QCoreApplication& app);
// Creates the windows. Settings that could not be written meanwhile are collected...
Windows CreateWindows();
// ...and reported once, in one warning box, when the main window shows.
void ShowMainWindow(Windows& windows);
// Shows the main window and runs the event loop until the program ends: when the main window
// closes, or when one of `endSignals` arrives, which closes it as the user would. `endSignals` must
// outlive `windows`, whose end waits for the stopped tasks to finish their outputs.
int RunEventLoop(Windows& windows, TerminationSignals& endSignals);
// The program's entry: application object, title, windows, then the event loop.
int RunApplication(int argc, char** argv);

}  // namespace shell
