#pragma once
// Calls a function whenever the watched widget loses the keyboard focus to another widget of its
// window; keys are left alone. UI thread.
#include <QObject>

#include <functional>

namespace joblist {

class FocusLossFilter : public QObject {
 public:
  FocusLossFilter(QObject* watched, std::function<void()> onFocusLost);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onFocusLost_;
};

}  // namespace joblist
