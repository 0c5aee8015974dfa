#pragma once
// The program's look: one of eight stored skins, applied to every window at once. The
// category and preset lists keep their own look. UI thread only.
#include <QString>
#include <QStringList>

namespace shell {

class SkinStore {
 public:
  // The stored skins' names, in list order.
  static const QStringList& Names();
  // The style sheet of a stored skin; empty for a position outside the list.
  static QString StyleSheet(int index);
  static QStringList StyleSheets();

  int SkinIndex() const { return index_; }
  // A stored skin's position other than the current one puts that skin in effect at once;
  // any other value changes nothing.
  void SetSkinIndex(int index);

 private:
  int index_ = -1;
};

}  // namespace shell
