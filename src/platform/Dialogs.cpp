#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/SkinSelectDialog.h"

namespace platform {
namespace {

class RealDialogs final : public Dialogs {
 public:
  QString OpenFile(QWidget* parent, const QString& title, const QStringList& filters) override {
    QFileDialog d(parent, title);
    d.setFileMode(QFileDialog::ExistingFile);
    // A filter's name already says its types; the patterns behind it are for matching only.
    d.setOption(QFileDialog::HideNameFilterDetails, true);
    d.setNameFilters(filters);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().first();
  }
  QStringList OpenFiles(QWidget* parent, const QString& title, const QStringList& filters) override {
    QFileDialog d(parent, title);
    d.setFileMode(QFileDialog::ExistingFiles);
    d.setOption(QFileDialog::HideNameFilterDetails, true);
    d.setNameFilters(filters);
    if (d.exec() != QDialog::Accepted) return {};
    return d.selectedFiles();
  }
  std::optional<QString> SelectFolder(QWidget* parent, const QString& title, const QString& startDir) override {
    QFileDialog d(parent, title);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
    if (!startDir.isEmpty() && QFileInfo(startDir).isDir()) d.setDirectory(startDir);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first();
  }
  void Information(QWidget* parent, const QString& text) override {
    QMessageBox::information(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
  }
  void Warning(QWidget* parent, const QString& caption, const QString& text) override {
    QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
  }
  std::optional<int> SelectSkin(QWidget* parent, const QStringList& names, const QStringList& styleSheets,
                                int current) override {
    SkinSelectDialog d(names, styleSheets, current, parent);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.selectedSkinIndex();
  }
};

Dialogs* g_installed = nullptr;

}  // namespace

Dialogs& UserDialogs() {
  static RealDialogs real;
  return g_installed ? *g_installed : real;
}

void SetUserDialogs(Dialogs* dialogs) {
  g_installed = dialogs;
}

}  // namespace platform
