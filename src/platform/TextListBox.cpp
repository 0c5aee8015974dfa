#include "platform/TextListBox.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

#include "platform/ListSteps.h"
#include "platform/OpenedList.h"

namespace platform {

TextListBox::TextListBox(QWidget* parent) : QComboBox(parent) {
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

void TextListBox::keyPressEvent(QKeyEvent* event) {
  if (const auto target = KeyStepTarget(*event, currentIndex(), count(), maxVisibleItems())) {
    if (const auto moved = MovedIndex(*target, currentIndex(), count())) setItemIndex(*moved);
    return;
  }
  QComboBox::keyPressEvent(event);
}

void TextListBox::wheelEvent(QWheelEvent* event) {
  if (const auto target = WheelStepTarget(*event, currentIndex())) {
    if (const auto moved = MovedIndex(*target, currentIndex(), count())) setItemIndex(*moved);
  }
  event->accept();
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
