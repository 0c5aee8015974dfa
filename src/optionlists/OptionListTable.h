#pragma once
// The option-list table: for every preset, the value list that each of the six parameter
// lists receives, the position selected after filling, and whether the preset is audio-only.
// Loaded from a compiled-in JSON resource and checked before use.
//
// Built and checked once on the UI thread; afterwards read-only, so any thread may read it.
#include <array>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "optionlists/OptionParameter.h"
#include "optionlists/ParameterText.h"

namespace optionlists {

// A named, ordered list of item texts ("F4", "A2", ...), shared by every preset that names it.
struct ValueList {
  QString name;
  OptionParameter parameter = OptionParameter::FrameSize;
  QStringList items;
};

// What one parameter list of a preset holds.
struct ParameterChoice {
  QString listName;
  QStringList items;
  int defaultPosition = 0;

  QString defaultText() const { return items.value(defaultPosition); }
  // The position to select for a position stored in a row: the stored one when it lies
  // inside the list, otherwise the default (a stale or foreign position never selects nothing).
  int restorePosition(int stored) const;
};

// One preset's row of the table.
struct OptionListEntry {
  int presetId = 0;
  bool audioOnly = false;
  std::array<ParameterChoice, kParameterCount> choices;  // indexed by IndexOf(OptionParameter)

  const ParameterChoice& choice(OptionParameter p) const { return choices[IndexOf(p)]; }
};

class OptionListTable {
 public:
  static inline const QString kResourcePath = QStringLiteral(":/data/presets/option_lists.json");

  // Each loader replaces the table's contents. On failure the table is left empty, false is
  // returned and *error (when given) names the fault.
  bool loadFromJson(const QByteArray& json, QString* error = nullptr);
  bool loadFromFile(const QString& path, QString* error = nullptr);
  bool loadResource(QString* error = nullptr) { return loadFromFile(kResourcePath, error); }

  // "" when the table is sound, otherwise one line per fault found.
  QString check() const;

  bool isEmpty() const { return rows_.isEmpty(); }
  bool contains(int presetId) const { return rowById_.contains(presetId); }
  // The preset's lists with their items and defaults; nullopt for an id without an entry.
  std::optional<OptionListEntry> entry(int presetId) const;
  // The preset ids in table order.
  QList<int> presetIds() const;
  const QList<ValueList>& valueLists() const { return lists_; }
  std::optional<ValueList> valueList(const QString& name) const;

 private:
  struct Row {
    int presetId = 0;
    bool audioOnly = false;
    std::array<QString, kParameterCount> listNames;
    std::array<int, kParameterCount> defaults{};
  };

  bool parse(const QByteArray& json, QString* error);
  void clear();

  QList<ValueList> lists_;
  QHash<QString, qsizetype> listByName_;
  QList<Row> rows_;
  QHash<int, qsizetype> rowById_;
};

}  // namespace optionlists
