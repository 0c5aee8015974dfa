#include "platform/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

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

// The columns of Qt's file list, as its file system model numbers them.
enum FileColumn { kNameColumn = 0, kSizeColumn = 1, kTypeColumn = 2, kDateColumn = 3 };

// Qt's file list writes dates in the system's language, whatever the program's, and names a
// folder's type with a text its Chinese translation lacks: those two columns are written here in
// the program's language.
class ChineseFileColumns final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files && role == Qt::DisplayRole && index.isValid()) {
      const QModelIndex source = mapToSource(index);
      if (index.column() == kDateColumn) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      if (index.column() == kTypeColumn && files->isDir(source)) return QStringLiteral("文件夹");
    }
    return QIdentityProxyModel::data(index, role);
  }
};

// The least width of each column after the name: its widest ordinary text, read whole.
int LeastColumnWidth(const QTreeView& view, int column) {
  const QFontMetrics metrics = view.fontMetrics();
  QStringList samples{view.model()->headerData(column, Qt::Horizontal).toString()};
  switch (column) {
    case kSizeColumn:
      samples << QLocale().formattedDataSize(1023.99 * 1024 * 1024);
      break;
    case kTypeColumn:
      samples << QStringLiteral("Windows Media 视频") << QStringLiteral("文件夹");
      break;
    case kDateColumn:
      samples << QLocale().toString(QDateTime(QDate(2028, 12, 28), QTime(23, 59)), QLocale::ShortFormat);
      break;
    default:
      break;
  }
  int widest = 0;
  for (const QString& text : samples) widest = std::max(widest, metrics.horizontalAdvance(text));
  // The cell's margins and the header's sort mark.
  return widest + 3 * metrics.height();
}

// Qt's file dialog, in the program's language, wide enough for its columns: the size, type and
// date columns show their texts whole, the name takes the rest. Columns a folder's own files
// would cut are widened to them once the folder is read.
void FitFileDialog(QFileDialog& d) {
  auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* files = d.findChild<QFileSystemModel*>();
  if (!view || !files) return;  // the desktop's own dialog: it sizes itself
  d.setProxyModel(new ChineseFileColumns(&d));
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
  int columns = 0;
  for (int c : {kSizeColumn, kTypeColumn, kDateColumn}) {
    header->setSectionResizeMode(c, QHeaderView::Interactive);
    header->resizeSection(c, LeastColumnWidth(*view, c));
    columns += header->sectionSize(c);
  }
  QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
    for (int c : {kSizeColumn, kTypeColumn, kDateColumn}) {
      const int wanted = view->header()->sectionSize(c);
      view->resizeColumnToContents(c);
      if (view->header()->sectionSize(c) < wanted) view->header()->resizeSection(c, wanted);
    }
  });
  // Room beside the columns for the places list and a name of some length.
  const QFontMetrics metrics = view->fontMetrics();
  QSize size(columns + metrics.horizontalAdvance(QLatin1Char('x')) * 70, metrics.height() * 30);
  const QWidget* anchor = d.parentWidget() ? d.parentWidget() : &d;
  if (const QScreen* screen = anchor->screen()) size = size.boundedTo(screen->availableSize());
  d.resize(size.expandedTo(d.size()));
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
    FitFileDialog(d);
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
  static QStringList Open(QWidget* parent, const QString& title, const QStringList& filters, FileDialogMemory& memory,
                          QFileDialog::FileMode mode) {
    QFileDialog d(parent, title, OpenDialogStartFolder(memory));
    d.setFileMode(mode);
    // A filter's name already says its types; the patterns behind it are for matching only.
    d.setOption(QFileDialog::HideNameFilterDetails, true);
    d.setNameFilters(filters);
    if (!memory.filter.isEmpty() && filters.contains(memory.filter)) d.selectNameFilter(memory.filter);
    FitFileDialog(d);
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

void SetUserDialogs(Dialogs* dialogs) { g_installed = dialogs; }

}  // namespace platform
