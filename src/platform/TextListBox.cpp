#include "platform/TextListBox.h"

#include <QKeyEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>
#include <algorithm>

namespace platform {

TextListBox::TextListBox(QWidget* parent) : QComboBox(parent) {
  setMaxVisibleItems(12);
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
  {
    const QSignalBlocker block(this);
    setCurrentIndex(index);
  }
  const QString text = (index >= 0 && index < count()) ? itemText(index) : QString();
  update();
  if (text == shown_) return;
  shown_ = text;
  emit changed();
}

void TextListBox::step(int newIndex) {
  if (count() == 0) return;
  newIndex = std::clamp(newIndex, 0, count() - 1);
  if (newIndex == currentIndex()) return;
  setItemIndex(newIndex);
}

void TextListBox::keyPressEvent(QKeyEvent* event) {
  if (!(event->modifiers() & Qt::AltModifier)) {
    switch (event->key()) {
      case Qt::Key_Up:
      case Qt::Key_Left:
        step(currentIndex() - 1);
        return;
      case Qt::Key_Down:
      case Qt::Key_Right:
        step(currentIndex() + 1);
        return;
      case Qt::Key_PageUp:
        step(currentIndex() - maxVisibleItems());
        return;
      case Qt::Key_PageDown:
        step(currentIndex() + maxVisibleItems());
        return;
      case Qt::Key_Home:
        step(0);
        return;
      case Qt::Key_End:
        step(count() - 1);
        return;
      default:
        break;
    }
  }
  QComboBox::keyPressEvent(event);
}

void TextListBox::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta != 0) step(currentIndex() + (delta > 0 ? -1 : 1));
  event->accept();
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
