#pragma once
#include <memory>

class QCoreApplication;

namespace shell {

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
// The program's entry: application object, title, windows, then the event loop.
int RunApplication(int argc, char** argv);

}  // namespace shell
