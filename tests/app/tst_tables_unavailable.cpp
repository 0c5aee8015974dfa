// The main window when its tables cannot be loaded: one warning, empty lists, and every
// handler of the preset flow still safe to run.
#include <QtTest>

#include <memory>

#include "joblist/JobRow.h"
#include "platform/JobListView.h"
#include "platform/PictureListBox.h"
#include "platform/TextListBox.h"
#include "presets/StartupTables.h"
#include "shell/Application.h"
#include "shell/TForm1.h"
#include "support/FakeDesktop.h"

class TestTablesUnavailable : public QObject {
  Q_OBJECT

 private slots:
  // Restores the default loader so that later tests load the shipped tables again.
  void cleanup() { presets::SetStartupTablesLoader({}); }

  void startUpWarnsAndGoesOnWithEmptyLists() {
    testsupport::TempProgramPaths paths;
    testsupport::FakeDialogs dialogs;
    // The loader fails with an error text, so the window is built without any tables.
    presets::SetStartupTablesLoader([](QString* error) -> std::optional<presets::StartupTables> {
      *error = "option-list table: preset 2900 has no option lists";
      return std::nullopt;
    });
    shell::Windows w = shell::CreateWindows();
    shell::TForm1& f = *w.form1;

    // Start-up reports exactly one warning, and it carries the loader's own error text.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].kind, QString("warning"));
    QVERIFY(dialogs.messages[0].text.contains("preset 2900 has no option lists"));
    QCOMPARE(f.bsSkinOfficeComboBox2->count(), 0);
    QCOMPARE(f.bsSkinOfficeComboBox1->count(), 0);
    // The option combo boxes stay empty but enabled.
    for (auto* l : {f.bsSkinComboBox1, f.bsSkinComboBox2, f.bsSkinComboBox9, f.bsSkinComboBox3, f.bsSkinComboBox10,
                    f.bsSkinComboBox4}) {
      QCOMPARE(l->count(), 0);
      QVERIFY(l->isEnabled());
    }

    QStringList cells;
    // The row's preset key and option index point at lists that are not loaded; selecting the row
    // and the first preset must leave every cell as it was.
    for (int c = 0; c < joblist::kJobColumnCount; ++c) cells << QStringLiteral("cell %1").arg(c);
    cells[joblist::kColPresetKey] = "100";
    cells[joblist::kColOptionIndex] = "000014000005";
    const int row = f.lvFiles->appendRow(cells);
    f.lvFiles->setItemIndex(row);
    f.bsSkinOfficeComboBox1->setItemIndex(0);
    QCOMPARE(f.lvFiles->rowCells(row), cells);

    f.presets().currentSettings().Video_AddFileName = "/in/clip.avi";
    // With no tables, adding a file gives no output name and shows no further message.
    f.Button5Click(shell::TForm1::PresetFor::AddedFile);
    QVERIFY(f.presets().currentSettings().Video_OutPutFileName.isEmpty());
    QCOMPARE(dialogs.messages.size(), 1);
  }
};

QTEST_MAIN(TestTablesUnavailable)
#include "tst_tables_unavailable.moc"
