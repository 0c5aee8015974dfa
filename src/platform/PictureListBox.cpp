/*
 * Draws every entry itself: a delegate paints the opened list's rows and paintEvent paints the
 * closed box, both through PaintEntry. Entries keep title, caption and image index in user roles,
 * which are looked up in images_ at paint time, so new icons need no refill. Filling and
 * setItemIndex run with signals blocked. Only report emits clicked and then changed, on user
 * activation and after every setItemIndex.
 */
#include "platform/PictureListBox.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/OpenedList.h"

namespace platform {
namespace {

constexpr int kTitleRole = Qt::UserRole + 1;
constexpr int kCaptionRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;

// The fixed colours of these lists, whatever skin the rest of the window wears.
const QColor kBackground(0xff, 0xff, 0xff);
const QColor kText(0x26, 0x26, 0x26);
const QColor kDimText(0x5a, 0x5a, 0x5a);
const QColor kHighlight(0xfc, 0xe4, 0xd6);
// The focus frame: darker than the list's orange (#d26a2c), so that it stands out from the grey
// frame it replaces.
const QColor kFocusFrame(0xa8, 0x4e, 0x17);
const QColor kLine(0xe6, 0xe6, 0xe6);

void PaintEntry(QPainter* p, const QRect& r, const QIcon& icon, int iconSize, const QString& title,
                const QString& caption, bool showTitle, const QFont& base) {
  const int pad = 6;
  // A 6-pixel pad, the icon centred vertically, then the text from the icon's right edge plus two
  // pads; with r at x 0, height 60 and icon 32, the icon sits at x 6, y 14 and the text starts at
  // x 44.
  QRect iconRect(r.left() + pad, r.top() + (r.height() - iconSize) / 2, iconSize, iconSize);
  if (!icon.isNull()) icon.paint(p, iconRect);
  QRect textRect = r.adjusted(pad * 2 + iconSize, 2, -pad, -2);
  QFont bold = base;
  bold.setBold(true);
  p->setPen(kText);
  if (showTitle && !title.isEmpty()) {
    const QFontMetrics fm(bold);
    const int lineH = fm.height();
    // Both lines use the bold font's height with 2 pixels between them, and the pair is centred in
    // the text rectangle.
    const int total = lineH * 2 + 2;
    const int top = textRect.top() + (textRect.height() - total) / 2;
    p->setFont(bold);
    p->drawText(QRect(textRect.left(), top, textRect.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(title, Qt::ElideRight, textRect.width()));
    p->setFont(base);
    p->setPen(kDimText);
    const QFontMetrics fmb(base);
    p->drawText(QRect(textRect.left(), top + lineH + 2, textRect.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                fmb.elidedText(caption, Qt::ElideRight, textRect.width()));
  } else {
    // With no title, or with titles hidden, the caption alone is centred vertically.
    p->setFont(base);
    const QFontMetrics fmb(base);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fmb.elidedText(caption, Qt::ElideRight, textRect.width()));
  }
}

class EntryDelegate final : public QStyledItemDelegate {
 public:
  // Points at the box's own images_ and iconSize_, so setImages takes effect on the next paint;
  // the box is the delegate's parent and deletes it.
  EntryDelegate(const QMap<int, QIcon>* images, const int* iconSize, QObject* parent)
      : QStyledItemDelegate(parent), images_(images), iconSize_(iconSize) {}
  int itemHeight = 60;
  bool showTitles = true;
  bool showLines = true;

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    p->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hovered = opt.state & QStyle::State_MouseOver;
    p->fillRect(opt.rect, (selected || hovered) ? kHighlight : kBackground);
    if (showLines) {
      p->setPen(kLine);
      p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    }
    // An image index with no icon gives a null QIcon, and PaintEntry then draws no icon.
    const int image = index.data(kImageRole).toInt();
    PaintEntry(p, opt.rect, images_->value(image), *iconSize_, index.data(kTitleRole).toString(),
               index.data(kCaptionRole).toString(), showTitles, opt.font);
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(opt, index).width(), itemHeight);
  }

 private:
  const QMap<int, QIcon>* images_;
  const int* iconSize_;
};

}  // namespace

PictureListBox::PictureListBox(QWidget* parent) : StepListBox(parent) {
  setMaxVisibleItems(4);
  auto* list = new QListView(this);
  list->setUniformItemSizes(true);
  setView(list);
  // Set after setView, since setItemDelegate applies to the view that is current at the time.
  setItemDelegate(new EntryDelegate(&images_, &iconSize_, this));
  // A style sheet of its own keeps an application-wide skin from restyling the list.
  // Its scroll bar, too, is the list's own: an orange handle on the list's white.
  view()->setStyleSheet(QStringLiteral(
      "QListView { background: #ffffff; color: #262626; border: 1px solid #d26a2c; }"
      "QScrollBar:vertical { width: 14px; margin: 0px; border: none; border-left: 1px solid #e6e6e6;"
      "  background: #ffffff; }"
      "QScrollBar::handle:vertical { min-height: 24px; margin: 2px; border-radius: 4px; background: #d26a2c; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; background: none; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
  // combobox-popup: 0 keeps the drop-down at its four entries instead of a screen-high menu.
  setStyleSheet(QStringLiteral("platform--PictureListBox { background: #ffffff; color: #262626; combobox-popup: 0; }"));
  // activated fires only for user picks, including a pick of the entry already shown, so each such
  // pick reports.
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { report(); });
}

void PictureListBox::setImages(const QMap<int, QIcon>& images, int iconSize) {
  images_ = images;
  iconSize_ = iconSize;
  update();
}

void PictureListBox::setDropDownLook(int itemHeight, bool showTitles, bool showLines, int listWidth) {
  // Relies on the delegate installed by the constructor; listWidth_ is used when the list next
  // opens.
  auto* d = static_cast<EntryDelegate*>(itemDelegate());
  d->itemHeight = itemHeight;
  d->showTitles = showTitles;
  d->showLines = showLines;
  listWidth_ = listWidth;
}

void PictureListBox::setBoxShowsTitle(bool show) {
  boxShowsTitle_ = show;
  update();
}

void PictureListBox::clearItems() {
  const QSignalBlocker block(this);
  clear();
  update();
}

void PictureListBox::addItem(const Item& item) {
  const QSignalBlocker block(this);
  // The combo's plain text is the title, or the caption when there is no title.
  QComboBox::addItem(item.title.isEmpty() ? item.caption : item.title);
  const int i = count() - 1;
  setItemData(i, item.title, kTitleRole);
  setItemData(i, item.caption, kCaptionRole);
  setItemData(i, item.imageIndex, kImageRole);
}

PictureListBox::Item PictureListBox::item(int index) const {
  // An index out of range, including -1, gives an empty Item whose image index is -1.
  if (index < 0 || index >= count()) return {};
  return Item{itemData(index, kTitleRole).toString(), itemData(index, kCaptionRole).toString(),
              itemData(index, kImageRole).toInt()};
}

void PictureListBox::setItemIndex(int index) {
  {
    // The combo's own signals stay quiet; report below always runs, so setting the current entry
    // again still reports it.
    const QSignalBlocker block(this);
    setCurrentIndex(index);
  }
  update();
  report();
}

void PictureListBox::report() {
  emit clicked();
  emit changed();
}

void PictureListBox::showPopup() {
  LetOpenedListScroll(*this);
  // The entries keep their width beside a scroll bar: a category's name fits its entry just so.
  const int bar = count() > maxVisibleItems() ? view()->verticalScrollBar()->sizeHint().width() : 0;
  if (listWidth_ > 0) view()->setMinimumWidth(listWidth_ + bar);
  QComboBox::showPopup();
}

void PictureListBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, isEnabled() ? kBackground : QColor(0xf0, 0xf0, 0xf0));
  p.setPen(QColor(0xc8, 0xc8, 0xc8));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    p.setPen(QPen(kFocusFrame, 2));
    p.setBrush(Qt::NoBrush);
    // The 2-pixel pen is drawn on a rectangle inset by one pixel, which keeps the focus frame
    // inside the widget.
    p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
  }
  // The drop-down arrow.
  const int ax = r.right() - 11, ay = r.center().y();
  p.setBrush(isEnabled() ? kDimText : QColor(0xb0, 0xb0, 0xb0));
  p.setPen(Qt::NoPen);
  // A downward triangle 10 pixels wide and 6 high, its tip 11 pixels in from the right edge.
  const QPoint tri[3] = {QPoint(ax - 5, ay - 3), QPoint(ax + 5, ay - 3), QPoint(ax, ay + 3)};
  p.drawPolygon(tri, 3);
  const int i = currentIndex();
  // With no current entry (-1), only the frame and the arrow are drawn.
  if (i < 0) return;
  const Item it = item(i);
  // The closed box is only 51 pixels high: a large icon is drawn smaller there to leave room for the text.
  const int boxIcon = std::min(iconSize_, height() - 15);
  // Example: height 51 with a 48-pixel icon draws it at 36; the right 20 pixels stay clear for the
  // arrow.
  PaintEntry(&p, r.adjusted(0, 0, -20, 0), images_.value(it.imageIndex), boxIcon, it.title, it.caption, boxShowsTitle_,
             font());
}

}  // namespace platform
