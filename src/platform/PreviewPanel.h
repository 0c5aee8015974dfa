#pragma once
// The black picture area of the preview: shows the latest picture it was given, scaled to fit
// with its proportions kept, or nothing. UI thread only.
#include <QImage>
#include <QWidget>

namespace platform {

class PreviewPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPanel(QWidget* parent = nullptr);

  // Shows `picture`; a null image leaves the panel black. `shape` is the proportion it is seen
  // in when its pixels are not square (empty: the picture's own).
  void setPicture(const QImage& picture, const QSize& shape = QSize());
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QSize shape_;
};

}  // namespace platform
