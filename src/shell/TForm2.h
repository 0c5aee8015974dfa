#pragma once
// The about box "关于软件". UI thread only.
#include <QDialog>

class QLabel;
class QPushButton;

namespace shell {

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  void bsSkinButton1Click();  // "确定"

  QLabel* homePageLink;
  QLabel* mailLink;
  QPushButton* bsSkinButton1;

 private:
  // A link with an empty address does nothing.
  static void OpenLink(const QString& address);
};

}  // namespace shell
