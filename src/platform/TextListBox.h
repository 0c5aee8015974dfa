#pragma once
// A fixed drop-down list of texts that reports only when the text it shows changes.
//
// Selecting from code or by the user an entry whose text equals the one shown reports
// nothing; emptying the list keeps the shown text (and reports nothing) until another
// entry is selected. A key or wheel step that does not move the selection does nothing.
// UI thread only.
#include "platform/StepListBox.h"

namespace platform {

class TextListBox : public StepListBox {
  Q_OBJECT
 public:
  explicit TextListBox(QWidget* parent = nullptr);

  void clearItems();
  void addItemText(const QString& text);

  int itemIndex() const { return currentIndex(); }
  // Selects `index`; reports changed() when the shown text changes. A position outside the
  // list selects nothing, keeps the shown text and reports nothing.
  void setItemIndex(int index);
  // The text the box shows, which survives emptying the list.
  QString shownText() const { return shown_; }

 signals:
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void stepTo(int index) override { setItemIndex(index); }
  void showPopup() override;

 private:
  QString shown_;
};

}  // namespace platform
