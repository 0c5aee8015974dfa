#pragma once
#include <QString>

namespace shell {
// The application's title: taskbar, main window caption, warning boxes.
inline const QString kAppTitle = QStringLiteral("ZantivWMA WAV音频转换器");
inline const QString kAppVersion = QStringLiteral("6.5.0.0");
// The product's web pages and contact address.
inline const QString kHomePage = QStringLiteral("https://www.zantiv.com/");
inline const QString kHelpPage = QStringLiteral("https://www.zantiv.com/help.html");
inline const QString kContactMail = QStringLiteral("support@zantiv.com");
}  // namespace shell
