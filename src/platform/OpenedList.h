#pragma once
// What the program's two kinds of drop-down list share once opened. UI thread only.
class QComboBox;

namespace platform {

// Lets the opened list of `box` show a vertical scroll bar whenever it holds more entries than
// it shows at once; call it before the list opens.
void LetOpenedListScroll(QComboBox& box);

}  // namespace platform
