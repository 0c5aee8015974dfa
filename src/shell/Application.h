#pragma once

class QApplication;

namespace shell {
// Names, locale and Chinese translations of the application object.
void PrepareApplication(QApplication& app);
// The program's entry: application object, title, TForm1, TForm2, TForm5, then the event loop.
int RunApplication(int argc, char** argv);
}  // namespace shell
