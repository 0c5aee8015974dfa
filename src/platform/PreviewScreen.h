#pragma once
// The preview's picture area: its own plain colour, with the player's picture scaled over the
// whole area while there is one. UI thread only.
#include <QImage>
#include <QWidget>

namespace platform {

class PreviewScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewScreen(QWidget* parent = nullptr);
  // Shows `picture` (a null image shows the plain colour) and repaints at once.
  void setPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace platform
