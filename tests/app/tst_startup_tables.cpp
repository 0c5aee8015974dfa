// The three tables loaded together at start-up, and the row's stored preset key.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "presets/RowPresetKey.h"
#include "presets/StartupTables.h"

using presets::ListPositions;

// Loads the shipped tables, edits one of them, and checks how row preset keys are encoded and
// decoded.
class TestStartupTables : public QObject {
  Q_OBJECT

 private slots:
  void theShippedTablesLoadTogether() {
    QString error;
    const auto tables = presets::LoadStartupTables(&error);
    QVERIFY2(tables, qPrintable(error));
    // The option lists must name as many preset ids as the catalogue counts presets, or the two
    // tables are out of step.
    QCOMPARE(tables->optionLists.presetIds().size(), tables->presets.catalogue.presetCount());
  }

  // An option-list table that is sound on its own but keyed differently from the catalogue.
  void optionListsKeyedOtherwiseAreRefused() {
    QString error;
    const auto tables = presets::LoadStartupTables(&error);
    QVERIFY2(tables, qPrintable(error));
    QFile file(optionlists::OptionListTable::kResourcePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray rows = root.value("presets").toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
      QJsonObject row = rows.at(i).toObject();
      // Only rows for preset 2900 are renamed to 2999, so the table stays well formed while the
      // catalogue's preset 2900 is left with no option lists.
      if (row.value("presetId").toInt() != 2900) continue;
      row["presetId"] = 2999;
      rows[i] = row;
    }
    root["presets"] = rows;
    optionlists::OptionListTable shifted;
    // The edited table must load on its own, so the refusal below comes from the key check against
    // the catalogue and not from the JSON loader.
    QVERIFY2(shifted.loadFromJson(QJsonDocument(root).toJson(), &error), qPrintable(error));
    QCOMPARE(presets::CheckOptionListKeys(tables->presets.catalogue, shifted),
             QString("preset 2900 has no option lists"));
  }

  void rowPresetKey_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("key");
    // The key is the category plus one followed by the preset as two digits: category 3 and preset
    // 12 give "4" then "12", so "412"; category 17 and preset 6 give "18" then "06", so "1806".
    QTest::newRow("first category, first preset") << 0 << 0 << "100";
    QTest::newRow("常用音频 holds code 1, keyed by its place") << 3 << 12 << "412";
    QTest::newRow("eleventh category, last of 16") << 10 << 15 << "1115";
    QTest::newRow("last category, last preset") << 17 << 6 << "1806";
  }
  void rowPresetKey() {
    QFETCH(int, category);
    QFETCH(int, preset);
    QFETCH(QString, key);
    QCOMPARE(presets::RowPresetKey({category, preset}), key);
    // Decoding the key must give back the same pair, so every row here round-trips.
    QCOMPARE(presets::DecodeRowPresetKey(key), std::optional<ListPositions>(ListPositions{category, preset}));
  }

  // Each of these must decode to nothing rather than to some positions.
  void keyThatIsNoPlainNumber_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("sign") << "-100";
    QTest::newRow("blank") << " 100";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("too long for a key") << "1234567890";
  }
  void keyThatIsNoPlainNumber() {
    QFETCH(QString, key);
    QVERIFY(!presets::DecodeRowPresetKey(key));
  }
};

// Runs without widgets, since only the tables are loaded.
QTEST_GUILESS_MAIN(TestStartupTables)
#include "tst_startup_tables.moc"
