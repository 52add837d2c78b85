// A row of a theme table: one named colour entry and its value in the light look and in the dark
// one. A look is built by writing each row's value into its entry, so every entry of a set is
// given both values where it is listed, side by side, whether they differ or not.
#pragma once

#include <QColor>
#include <span>

template <typename Set>
struct ThemeRow {
  // Both values are required: a row cannot leave the dark look to fall back on the light one.
  ThemeRow(const char* name, QColor Set::*entry, QColor light, QColor dark)
      : name(name), entry(entry), light(light), dark(dark) {}
  const char* name;
  QColor Set::*entry;
  QColor light, dark;
};

// Writes the look's value of every row into the set.
template <typename Set>
void applyThemeRows(Set& set, std::span<const ThemeRow<Set>> rows, bool dark) {
  for (const ThemeRow<Set>& row : rows) set.*row.entry = dark ? row.dark : row.light;
}
