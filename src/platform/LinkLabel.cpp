/*
 * Renders the shown text as a rich-text link, rebuilding the markup on each colour change.
 */
#include "platform/LinkLabel.h"

namespace platform {

LinkLabel::LinkLabel(const QString& shown, QWidget* parent) : QLabel(parent), shown_(shown) {
  setTextFormat(Qt::RichText);
  setCursor(Qt::PointingHandCursor);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  render();
}

void LinkLabel::setLinkColor(const QColor& color) {
  // An invalid or unchanged colour leaves the text as it is.
  if (!color.isValid() || color == linkColor_) return;
  linkColor_ = color;
  render();
}

void LinkLabel::render() {
  setText(QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%1</a>").arg(shown_.toHtmlEscaped(), linkColor_.name()));
}

}  // namespace platform
