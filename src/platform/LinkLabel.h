#pragma once
// A label showing one address as a link, in a colour the skin chooses: the skin's style sheet
// sets it with "qproperty-linkColor", so a link stays legible on dark and light skins alike.
// UI thread only.
#include <QColor>
#include <QLabel>

namespace platform {

class LinkLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor)
 public:
  LinkLabel(const QString& shown, QWidget* parent = nullptr);

  QColor linkColor() const { return linkColor_; }
  void setLinkColor(const QColor& color);

 private:
  void render();

  QString shown_;
  QColor linkColor_{0x1a, 0x5f, 0xb4};
};

}  // namespace platform
