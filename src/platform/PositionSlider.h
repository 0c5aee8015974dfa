#pragma once
// The preview's position slider: a press and a release of any mouse button anywhere on it are
// reported, and a left-button press moves the knob to the pressed place. Value runs from 0 to maxValue(). UI thread
// only.
#include <QSlider>

namespace platform {

class PositionSlider : public QSlider {
  Q_OBJECT
 public:
  explicit PositionSlider(QWidget* parent = nullptr);

  int maxValue() const { return maximum(); }
  void setMaxValue(int max) { setMaximum(max); }

 signals:
  void mousePressed();
  void mouseReleased();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int valueAt(int x) const;
  bool held_ = false;
};

}  // namespace platform
