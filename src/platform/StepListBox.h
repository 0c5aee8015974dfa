#pragma once
// The closed drop-down list of the program's two kinds of list: navigation keys and the mouse
// wheel step its selection as a selection made from code, and a step that would not move it
// does nothing. UI thread only.
#include <QComboBox>

namespace platform {

class StepListBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;

 protected:
  // Selects `index`, a position in the list, as the kind of list selects from code.
  virtual void stepTo(int index) = 0;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace platform
