#pragma once

namespace shell {
// The program's entry: application object, title, TForm1, TForm2, TForm5, then the event loop.
int RunApplication(int argc, char** argv);
}
