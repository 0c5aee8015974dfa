/*
 * Builds the fixed-size about dialog by hand: title, product picture, version, home-page and
 * support-mail link rows, and a default OK button that accepts the dialog. Links open through the
 * desktop services, and an address with nothing to open is dropped.
 */
#include "shell/TForm2.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "platform/DesktopServices.h"
#include "platform/LinkLabel.h"
#include "shell/AppTitle.h"

namespace shell {
namespace {

// Sizes in pixels, not points, so the text matches the pixel geometry set below; families are
// fallbacks tried in list order.
QFont PixelFont(const QStringList& families, int pixels, bool bold = false) {
  QFont f;
  f.setFamilies(families);
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// The label is parented to the dialog, which deletes it along with itself.
QLabel* MakeLink(const QString& shown, QWidget* parent, const char* name) {
  auto* l = new platform::LinkLabel(shown, parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName("Form2");
  setWindowTitle(QStringLiteral("关于软件"));
  setFixedSize(338, 267);

  auto* title = new QLabel(kAppTitle, this);
  title->setObjectName("titleLabel");
  title->setFont(PixelFont({"黑体", "SimHei", "Noto Sans CJK SC"}, 20, true));
  title->setGeometry(16, 20, 306, 30);
  title->setAlignment(Qt::AlignCenter);

  auto* picture = new QLabel(this);
  picture->setObjectName("Image1");
  picture->setPixmap(QIcon(":/resources/icons/product.svg").pixmap(53, 55));
  picture->setGeometry(40, 66, 53, 55);

  auto* version = new QLabel(QStringLiteral("版本:") + kAppVersion, this);
  version->setObjectName("versionLabel");
  version->setFont(PixelFont({"宋体", "SimSun", "Noto Serif CJK SC", "Noto Sans CJK SC"}, 16));
  version->setGeometry(108, 80, 200, 28);

  auto* homeCaption = new QLabel(QStringLiteral("官方网站："), this);
  homeCaption->setGeometry(24, 140, 90, 22);
  homePageLink = MakeLink(kHomePage, this, "homePageLink");
  homePageLink->setGeometry(114, 140, 210, 22);
  // The activated link text is ignored; kHomePage is opened.
  connect(homePageLink, &QLabel::linkActivated, this, [] { OpenLink(kHomePage); });

  auto* mailCaption = new QLabel(QStringLiteral("支持E-Mail："), this);
  mailCaption->setGeometry(24, 170, 90, 22);
  mailLink = MakeLink(kContactMail, this, "mailLink");
  mailLink->setGeometry(114, 170, 210, 22);
  // The address gets a mailto: prefix, which OpenLink treats as empty when nothing follows it.
  connect(mailLink, &QLabel::linkActivated, this, [] { OpenLink(QStringLiteral("mailto:") + kContactMail); });

  bsSkinButton1 = new QPushButton(QStringLiteral("确定"), this);
  bsSkinButton1->setObjectName("bsSkinButton1");
  bsSkinButton1->setGeometry(127, 220, 84, 28);
  // As the default button, Enter accepts the dialog.
  bsSkinButton1->setDefault(true);
  connect(bsSkinButton1, &QPushButton::clicked, this, [this] { bsSkinButton1Click(); });
}

void TForm2::bsSkinButton1Click() { accept(); }

void TForm2::OpenLink(const QString& address) {
  // An empty address or a bare mailto: opens nothing.
  if (address.isEmpty() || address == QStringLiteral("mailto:")) return;
  platform::Desktop().OpenAddress(QUrl(address));
}

}  // namespace shell
