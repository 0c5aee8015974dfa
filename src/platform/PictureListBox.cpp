#include "platform/PictureListBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include "platform/ListSteps.h"

namespace platform {
namespace {

constexpr int kTitleRole = Qt::UserRole + 1;
constexpr int kCaptionRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;

// A description line: the text colour, a third of the way to the background.
QColor DimmedText(const QPalette& palette) {
  const QColor text = palette.color(QPalette::Text), base = palette.color(QPalette::Base);
  return QColor((text.red() * 2 + base.red()) / 3, (text.green() * 2 + base.green()) / 3,
                (text.blue() * 2 + base.blue()) / 3);
}

// One entry in the colours of `palette`'s current group: the skin's, or those of a selected entry.
void PaintEntry(QPainter* p, const QRect& r, const QIcon& icon, int iconSize, const QString& title,
                const QString& caption, bool showTitle, const QFont& base, const QPalette& palette) {
  const int pad = 6;
  QRect iconRect(r.left() + pad, r.top() + (r.height() - iconSize) / 2, iconSize, iconSize);
  if (!icon.isNull()) icon.paint(p, iconRect);
  QRect textRect = r.adjusted(pad * 2 + iconSize, 2, -pad, -2);
  QFont bold = base;
  bold.setBold(true);
  p->setPen(palette.color(QPalette::Text));
  if (showTitle && !title.isEmpty()) {
    const QFontMetrics fm(bold);
    const int lineH = fm.height();
    const int total = lineH * 2 + 2;
    const int top = textRect.top() + (textRect.height() - total) / 2;
    p->setFont(bold);
    p->drawText(QRect(textRect.left(), top, textRect.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(title, Qt::ElideRight, textRect.width()));
    p->setFont(base);
    p->setPen(DimmedText(palette));
    const QFontMetrics fmb(base);
    p->drawText(QRect(textRect.left(), top + lineH + 2, textRect.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                fmb.elidedText(caption, Qt::ElideRight, textRect.width()));
  } else {
    p->setFont(base);
    const QFontMetrics fmb(base);
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fmb.elidedText(caption, Qt::ElideRight, textRect.width()));
  }
}

class EntryDelegate final : public QStyledItemDelegate {
 public:
  EntryDelegate(const QMap<int, QIcon>* images, const int* iconSize, QObject* parent)
      : QStyledItemDelegate(parent), images_(images), iconSize_(iconSize) {}
  int itemHeight = 60;
  bool showTitles = true;
  bool showLines = true;

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    p->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hovered = opt.state & QStyle::State_MouseOver;
    // The skin's list colours; a picked entry in its selection colours.
    QPalette colours = opt.palette;
    if (selected || hovered) {
      colours.setColor(QPalette::Base, opt.palette.color(QPalette::Highlight));
      colours.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
    }
    p->fillRect(opt.rect, colours.color(QPalette::Base));
    if (showLines) {
      p->setPen(DimmedText(opt.palette).lighter(opt.palette.color(QPalette::Base).lightness() > 128 ? 170 : 60));
      p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    }
    const int image = index.data(kImageRole).toInt();
    PaintEntry(p, opt.rect, images_->value(image), *iconSize_, index.data(kTitleRole).toString(),
               index.data(kCaptionRole).toString(), showTitles, opt.font, colours);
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

PictureListBox::PictureListBox(QWidget* parent) : QComboBox(parent) {
  setMaxVisibleItems(4);
  auto* list = new QListView(this);
  list->setUniformItemSizes(true);
  setView(list);
  setItemDelegate(new EntryDelegate(&images_, &iconSize_, this));
  // combobox-popup: 0 keeps the drop-down at its four entries instead of a screen-high menu.
  setStyleSheet(QStringLiteral("platform--PictureListBox { combobox-popup: 0; }"));
  connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { report(); });
}

void PictureListBox::setImages(const QMap<int, QIcon>& images, int iconSize) {
  images_ = images;
  iconSize_ = iconSize;
  update();
}

void PictureListBox::setDropDownLook(int itemHeight, bool showTitles, bool showLines, int listWidth) {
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
  QComboBox::addItem(item.title.isEmpty() ? item.caption : item.title);
  const int i = count() - 1;
  setItemData(i, item.title, kTitleRole);
  setItemData(i, item.caption, kCaptionRole);
  setItemData(i, item.imageIndex, kImageRole);
}

PictureListBox::Item PictureListBox::item(int index) const {
  if (index < 0 || index >= count()) return {};
  return Item{itemData(index, kTitleRole).toString(), itemData(index, kCaptionRole).toString(),
              itemData(index, kImageRole).toInt()};
}

void PictureListBox::setItemIndex(int index) {
  {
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

void PictureListBox::keyPressEvent(QKeyEvent* event) {
  if (const auto target = KeyStepTarget(*event, currentIndex(), count(), maxVisibleItems())) {
    if (const auto moved = MovedIndex(*target, currentIndex(), count())) setItemIndex(*moved);
    return;
  }
  QComboBox::keyPressEvent(event);
}

void PictureListBox::wheelEvent(QWheelEvent* event) {
  if (const auto target = WheelStepTarget(*event, currentIndex())) {
    if (const auto moved = MovedIndex(*target, currentIndex(), count())) setItemIndex(*moved);
  }
  event->accept();
}

void PictureListBox::showPopup() {
  if (listWidth_ > 0) view()->setMinimumWidth(listWidth_);
  QComboBox::showPopup();
}

void PictureListBox::paintEvent(QPaintEvent*) {
  // The skin draws the box, its frame and its arrow as for any drop-down; the entry goes inside.
  QStylePainter p(this);
  QStyleOptionComboBox box;
  initStyleOption(&box);
  box.currentText.clear();
  box.currentIcon = QIcon();
  p.drawComplexControl(QStyle::CC_ComboBox, box);
  const int i = currentIndex();
  if (i < 0) return;
  const Item it = item(i);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, this);
  // The closed box is only 51 pixels high: a large icon is drawn smaller there to leave room for the text.
  const int boxIcon = std::min(iconSize_, height() - 15);
  PaintEntry(&p, QRect(0, 0, field.right() + 1, height()), images_.value(it.imageIndex), boxIcon, it.title, it.caption,
             boxShowsTitle_, font(), palette());
}

}  // namespace platform
