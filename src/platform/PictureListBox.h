#pragma once
// A drop-down list whose entries carry an icon, a bold title and a one-line description.
//
// It reports every selection set from code and every explicit pick by the user, even of
// the entry already shown, through clicked() and then changed(). A key or wheel step
// that does not move the selection reports nothing. Filling and clearing report nothing.
// Its look is its own: the program's skins do not reach it. UI thread only.
#include <QIcon>
#include <QMap>

#include "platform/StepListBox.h"

namespace platform {

class PictureListBox : public StepListBox {
  Q_OBJECT
 public:
  struct Item {
    QString title;
    QString caption;
    int imageIndex = -1;
  };

  explicit PictureListBox(QWidget* parent = nullptr);

  // Icons by image index, drawn at `iconSize` in the box and the drop-down.
  void setImages(const QMap<int, QIcon>& images, int iconSize);
  // Drop-down entry height, whether entries show their title and separator lines.
  void setDropDownLook(int itemHeight, bool showTitles, bool showLines, int listWidth = 0);
  // Whether the closed box shows the title line (category entries have none).
  void setBoxShowsTitle(bool show);

  void clearItems();
  void addItem(const Item& item);
  Item item(int index) const;

  int itemIndex() const { return currentIndex(); }
  // Selects `index` and reports it, also when it is the entry already selected.
  void setItemIndex(int index);

 signals:
  void clicked();
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void stepTo(int index) override { setItemIndex(index); }
  void showPopup() override;

 private:
  void report();

  QMap<int, QIcon> images_;
  int iconSize_ = 32;
  bool boxShowsTitle_ = true;
  int listWidth_ = 0;
};

}  // namespace platform
