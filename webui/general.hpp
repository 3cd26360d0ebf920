// The kit's shared lookup tables and vocabulary types.
//
// Every table maps a name (or an enumerated value) to a class string that is written whole here,
// because the stylesheet build finds the classes in use by reading these sources. Each table is
// built on its first use and never changes afterwards, so concurrent renders may read them
// freely and no translation unit depends on another's static initialisation.
//
// A lookup that misses yields the empty string; the components apply their own fallbacks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vorn::webui {

// A modal width: one of the keys of modalSizes ("small", "default", ..., "full"). Empty means
// "default".
using ModalSize = std::string;

// Where a menu panel opens relative to its trigger: one of the keys of menuPlacementClasses
// ("bottom-start", "bottom-end", "top-start", "top-end", "left-start", "right-start").
using MenuPlacement = std::string;

// Cell padding and text size of a pretty table.
enum PrettyTableSize : int64_t {
  PrettyTableSizeDefault = 0,
  PrettyTableSizeCompact = 1,
  PrettyTableSizeSuperCompact = 2,
};

// Header colour scheme of a pretty table (the row hover colour follows it).
enum PrettyTableHeaderColor : int64_t {
  PrettyTableColorDefault = 0,
  PrettyTableColorBlue = 1,
  PrettyTableColorGreen = 2,
  PrettyTableColorGray = 3,
  PrettyTableColorDarkBlue = 4,
};

// Alignment of a pretty-table header cell.
enum PrettyTableColumnPosition : int64_t {
  PrettyTableColLeft = 0,
  PrettyTableColRight = 1,
  PrettyTableColCenter = 2,
};

using ClassTable = std::map<std::string, std::string, std::less<>>;
using ClassByIndex = std::map<int64_t, std::string>;

// Filled button colours by colour name (14 entries).
const ClassTable& btnColors();
// Outline button colours by colour name (12 entries; none for "secondary" and "ghost").
const ClassTable& btnOutlineColors();
// Badge colours by colour name.
const ClassTable& badgeColors();
// Alert box colours by colour name.
const ClassTable& alertColors();
// Menu panel position classes by MenuPlacement.
const ClassTable& menuPlacementClasses();
// Modal width classes by ModalSize.
const ClassTable& modalSizes();

// Pretty-table classes by PrettyTableHeaderColor.
const ClassByIndex& ptHeaderColorCls();
const ClassByIndex& ptHeaderTextCls();
const ClassByIndex& ptRowHoverCls();
// Pretty-table classes by PrettyTableSize.
const ClassByIndex& ptHeaderPaddingCls();
const ClassByIndex& ptBodyPaddingCls();
// Pretty-table classes by PrettyTableColumnPosition (Left maps to the empty string in
// ptHeaderInnerPos).
const ClassByIndex& ptPosCls();
const ClassByIndex& ptHeaderInnerPos();

// The entry for `key`, or "" when there is none.
std::string lookup(const ClassTable& table, std::string_view key);
std::string lookup(const ClassByIndex& table, int64_t key);

// The entry for `key`, or the entry for `fallback` when that one is missing or empty.
std::string lookupOr(const ClassTable& table, std::string_view key, std::string_view fallback);

// lookup and lookupOr without the copy, for building class lists: views into the tables, which
// live as long as the program.
std::string_view lookupView(const ClassTable& table, std::string_view key);
std::string_view lookupView(const ClassByIndex& table, int64_t key);
std::string_view lookupOrView(const ClassTable& table, std::string_view key, std::string_view fallback);

}  // namespace vorn::webui
