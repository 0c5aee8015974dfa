#pragma once
// The skin chooser: the stored skins' names, a preview of the selected one, OK and Cancel.
// Browsing restyles only the preview; the program's look changes only through the caller.
#include <QDialog>
#include <QStringList>

class QListWidget;
class QWidget;

namespace platform {

class SkinSelectDialog : public QDialog {
  Q_OBJECT
 public:
  SkinSelectDialog(const QStringList& names, const QStringList& styleSheets, int current, QWidget* parent = nullptr);
  int selectedSkinIndex() const;

  QListWidget* list;
  QWidget* preview;

 private:
  QStringList styleSheets_;
};

}  // namespace platform
