#include "platform/TextListBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "platform/OpenedList.h"

namespace platform {

TextListBox::TextListBox(QWidget* parent) : StepListBox(parent) {
  setMaxVisibleItems(8);
  // A skinned drop-down would otherwise open as tall as the screen allows and ignore the count.
  setStyleSheet(QStringLiteral("platform--TextListBox { combobox-popup: 0; }"));
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { setItemIndex(index); });
}

void TextListBox::clearItems() {
  const QSignalBlocker block(this);
  clear();
  update();
}

void TextListBox::addItemText(const QString& text) {
  const QSignalBlocker block(this);
  addItem(text);
}

void TextListBox::setItemIndex(int index) {
  // No position, or a position in an emptied list, selects nothing and shows what it showed.
  if (index < 0 || index >= count()) {
    const QSignalBlocker block(this);
    setCurrentIndex(-1);
    return;
  }
  {
    const QSignalBlocker block(this);
    setCurrentIndex(index);
  }
  update();
  const QString text = itemText(index);
  if (text == shown_) return;
  shown_ = text;
  emit changed();
}

void TextListBox::showPopup() {
  LetOpenedListScroll(*this);
  QComboBox::showPopup();
}

void TextListBox::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText = shown_;
  opt.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

}  // namespace platform
