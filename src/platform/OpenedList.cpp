#include "platform/OpenedList.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace platform {

void LetOpenedListScroll(QComboBox& box) {
  // The list's container turns the bar off for good when it is made under a style whose lists
  // open as menus with scroll arrows. The program's lists open as plain lists ("combobox-popup:
  // 0"), which then would have neither the arrows nor a bar: the entries past the last one
  // shown could be reached only by the wheel or the keys.
  box.view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

}  // namespace platform
