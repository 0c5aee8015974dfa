/*
 * Serves the stored skins' names and their style sheets from the application's resources, one
 * sheet per list position. It applies a chosen skin to the whole application. The store's index
 * starts at -1, so the first valid SetSkinIndex applies its sheet whenever an application object
 * exists.
 */
#include "shell/SkinStore.h"

#include <QApplication>
#include <QFile>

namespace shell {

const QStringList& SkinStore::Names() {
  static const QStringList names{QStringLiteral("木星战甲"), QStringLiteral("土星战甲"), QStringLiteral("宇宙战甲"),
                                 QStringLiteral("星河战甲"), QStringLiteral("银河战甲"), QStringLiteral("金星战甲"),
                                 QStringLiteral("火星战甲"), QStringLiteral("水星战甲")};
  return names;
}

QString SkinStore::StyleSheet(int index) {
  if (index < 0 || index >= Names().size()) return {};
  // Position 3, for instance, reads skin3.qss. A resource that cannot be opened gives an empty
  // sheet, the same result as a position outside the list.
  QFile f(QStringLiteral(":/resources/skins/skin%1.qss").arg(index));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QStringList SkinStore::StyleSheets() {
  QStringList sheets;
  for (int i = 0; i < Names().size(); ++i) sheets << StyleSheet(i);
  return sheets;
}

void SkinStore::SetSkinIndex(int index) {
  if (index == index_ || index < 0 || index >= Names().size()) return;
  index_ = index;
  if (qApp) qApp->setStyleSheet(StyleSheet(index));
}

}  // namespace shell
