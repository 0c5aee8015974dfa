#include "platform/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include "platform/ProgramPaths.h"
#include "platform/SkinSelectDialog.h"

namespace platform {

QString OpenDialogStartFolder(const FileDialogMemory& memory) {
  if (!memory.folder.isEmpty() && QFileInfo(memory.folder).isDir()) return memory.folder;
  return ProgramPaths::HomeFolder();
}

void RememberChoice(FileDialogMemory& memory, const QString& chosenFile, const QString& filter) {
  memory.folder = QFileInfo(chosenFile).absolutePath();
  memory.filter = filter;
}

QString FolderDialogStartFolder(const QString& directory) {
  if (!directory.isEmpty() && QFileInfo(directory).isDir()) return directory;
  return QDir::rootPath();
}

namespace {

// The dialog reports the chosen type by its shown name, without the patterns in brackets:
// find the filter it stands for.
QString FilterShownAs(const QStringList& filters, const QString& shown) {
  static const QRegularExpression patterns(QStringLiteral("\\s*\\([^()]*\\)$"));
  for (const QString& f : filters) {
    if (f == shown || QString(f).remove(patterns) == shown) return f;
  }
  return {};
}

// Every chooser is told where to start: left alone, Qt's file dialog would open where any of
// them was last, or in the working directory.
class RealDialogs final : public Dialogs {
 public:
  QString OpenFile(QWidget* parent, const QString& title, const QStringList& filters,
                   FileDialogMemory& memory) override {
    const QStringList files = Open(parent, title, filters, memory, QFileDialog::ExistingFile);
    return files.isEmpty() ? QString() : files.first();
  }
  QStringList OpenFiles(QWidget* parent, const QString& title, const QStringList& filters,
                        FileDialogMemory& memory) override {
    return Open(parent, title, filters, memory, QFileDialog::ExistingFiles);
  }
  std::optional<QString> SelectFolder(QWidget* parent, const QString& title, const QString& directory) override {
    QFileDialog d(parent, title, FolderDialogStartFolder(directory));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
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

 private:
  static QStringList Open(QWidget* parent, const QString& title, const QStringList& filters,
                          FileDialogMemory& memory, QFileDialog::FileMode mode) {
    QFileDialog d(parent, title, OpenDialogStartFolder(memory));
    d.setFileMode(mode);
    // A filter's name already says its types; the patterns behind it are for matching only.
    d.setOption(QFileDialog::HideNameFilterDetails, true);
    d.setNameFilters(filters);
    if (!memory.filter.isEmpty() && filters.contains(memory.filter)) d.selectNameFilter(memory.filter);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    const QStringList files = d.selectedFiles();
    RememberChoice(memory, files.first(), FilterShownAs(filters, d.selectedNameFilter()));
    return files;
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
