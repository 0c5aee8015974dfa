/*
 * Lists the skin names beside a preview box holding one sample button; moving the current row
 * applies that skin's style sheet to the preview widget alone.
 */
#include "platform/SkinSelectDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

SkinSelectDialog::SkinSelectDialog(const QStringList& names, const QStringList& styleSheets, int current,
                                   QWidget* parent)
    : QDialog(parent), styleSheets_(styleSheets) {
  setObjectName("bsSelectSkinDialog1");
  setWindowTitle(QStringLiteral("Select skin"));
  list = new QListWidget(this);
  list->addItems(names);
  list->setFixedWidth(160);
  auto* previewBox = new QGroupBox(QStringLiteral("Preview"), this);
  preview = new QWidget(previewBox);
  preview->setObjectName("skinPreview");
  preview->setMinimumSize(200, 140);
  auto* sample = new QPushButton(QStringLiteral("Button"), preview);
  sample->setGeometry(50, 50, 100, 30);
  auto* previewLayout = new QVBoxLayout(previewBox);
  previewLayout->addWidget(preview);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A double-click accepts with whatever row is current at that moment.
  connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
    // A row with no matching style sheet leaves the preview unstyled.
    preview->setStyleSheet(row >= 0 && row < styleSheets_.size() ? styleSheets_[row] : QString());
  });

  auto* row = new QHBoxLayout;
  row->addWidget(list);
  row->addWidget(previewBox, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  // Runs after the connection above so that a resulting row change styles the preview; a current
  // index outside the names falls back to the first row.
  list->setCurrentRow(current >= 0 && current < names.size() ? current : 0);
}

// Gives -1 when no row is current, as with an empty name list.
int SkinSelectDialog::selectedSkinIndex() const { return list->currentRow(); }

}  // namespace platform
