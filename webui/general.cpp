/*
 * Holds the class tables of the kit and the functions that read them. Each table function returns
 * a reference to one constant map, keyed by name or by enumerated value. All reads go through the
 * two lookupView overloads, which turn a miss into an empty view; lookupOrView adds a second try
 * with a fallback key, and the lookup and lookupOr forms copy the result into a string. Key sets
 * differ from table to table, so a name that works in one may miss in another.
 */
#include "webui/general.hpp"

namespace vorn::webui {

// Function-local statics: built on first use (thread-safe on the server), so a component called
// from another translation unit's static initialiser still finds them filled.

const ClassTable& btnColors() {
  // Each entry carries its own shadow, and a border where it needs one, so entries can be swapped
  // without other changes. Hover is usually one shade darker, such as sky-700 to sky-800; "ghost"
  // has no fill until hovered.
  static const ClassTable t = {
      {"neutral", "shadow-xs bg-neutral-700 text-white hover:bg-neutral-800"},
      {"white", "shadow-xs bg-white text-black border border-neutral-300 hover:bg-neutral-50"},
      {"light-neutral", "shadow-xs bg-neutral-50 text-black border border-neutral-300 hover:bg-neutral-100"},
      {"blue", "shadow-xs bg-sky-700 text-white hover:bg-sky-800"},
      {"dark-blue", "shadow-xs bg-sky-900 text-white hover:bg-sky-950"},
      {"green", "shadow-xs bg-green-700 text-white hover:bg-green-800"},
      {"dark-green", "shadow-xs bg-green-900 text-white hover:bg-green-950"},
      {"red", "shadow-xs bg-red-700 text-white hover:bg-red-800"},
      {"dark-red", "shadow-xs bg-red-900 text-white hover:bg-red-950"},
      {"yellow", "shadow-xs bg-yellow-700 text-white hover:bg-yellow-800"},
      {"orange", "shadow-xs bg-orange-600 text-white hover:bg-orange-700"},
      {"primary", "shadow-xs bg-primary text-white hover:bg-primary-hover"},
      {"secondary", "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200"},
      {"ghost", "shadow-none bg-transparent text-neutral-600 border-none hover:bg-neutral-100"},
  };
  return t;
}

// Entries give only the text colour; border, background and hover have to come from elsewhere.
// "white" and "light-neutral" share one grey.
const ClassTable& btnOutlineColors() {
  static const ClassTable t = {
      {"neutral", "text-neutral-700"},
      {"white", "text-neutral-300"},
      {"light-neutral", "text-neutral-300"},
      {"blue", "text-sky-700"},
      {"dark-blue", "text-sky-900"},
      {"green", "text-green-700"},
      {"dark-green", "text-green-900"},
      {"red", "text-red-700"},
      {"dark-red", "text-red-900"},
      {"yellow", "text-yellow-700"},
      {"orange", "text-orange-600"},
      {"primary", "text-primary"},
  };
  return t;
}

// Uses "amber" where the button tables have "yellow" and "orange", so looking up "yellow" here
// gives an empty string. "muted" is the only entry without a fill or white text.
const ClassTable& badgeColors() {
  static const ClassTable t = {
      {"green", "text-white bg-green-700"},
      {"red", "text-white bg-red-700"},
      {"blue", "text-white bg-sky-800"},
      {"amber", "text-white bg-amber-700"},
      {"neutral", "text-white bg-neutral-500"},
      {"muted", "text-neutral-400 bg-transparent"},
  };
  return t;
}

// Sets a pale fill and a border colour but no border width, so the border shows only if another
// class gives it one.
const ClassTable& alertColors() {
  static const ClassTable t = {
      {"white", "bg-white border-neutral-100"},
      {"gray", "bg-neutral-50 border-neutral-200"},
      {"blue", "bg-sky-50 border-sky-200"},
      {"green", "bg-green-50 border-green-200"},
      {"red", "bg-red-50 border-red-200"},
      {"yellow", "bg-yellow-50 border-yellow-200"},
  };
  return t;
}

// The first part of a name is the side of the trigger, the second the edge that is lined up. For
// "bottom-end", top-full puts the panel under its positioned ancestor, right-0 aligns the right
// edges and mt-1 leaves a gap between them.
const ClassTable& menuPlacementClasses() {
  static const ClassTable t = {
      {"bottom-start", "top-full left-0 mt-1"},
      {"bottom-end", "top-full right-0 mt-1"},
      {"top-start", "bottom-full left-0 mb-1"},
      {"top-end", "bottom-full right-0 mb-1"},
      {"left-start", "right-full top-0 mr-1"},
      {"right-start", "left-full top-0 ml-1"},
  };
  return t;
}

// The map sorts its keys as text, so iterating starts at "2xlarge" and does not follow the widths.
// An empty name is not a key: lookupOr(modalSizes(), "", "default") gives "max-w-xl".
const ClassTable& modalSizes() {
  static const ClassTable t = {
      {"small", "max-w-md"},
      {"default", "max-w-xl"},
      {"medium", "max-w-2xl"},
      {"large", "max-w-3xl"},
      {"xlarge", "max-w-4xl"},
      {"2xlarge", "max-w-5xl"},
      {"3xlarge", "max-w-6xl"},
      {"4xlarge", "max-w-7xl"},
      {"5xlarge", "max-w-[90rem]"},
      {"full", "max-w-none"},
  };
  return t;
}

// The default scheme sets no text colour, so it inherits one; the coloured schemes need white text
// to stay readable.
const ClassByIndex& ptHeaderColorCls() {
  static const ClassByIndex t = {
      {PrettyTableColorDefault, "bg-neutral-50"},
      {PrettyTableColorBlue, "bg-sky-700 text-white"},
      {PrettyTableColorGreen, "bg-green-700 text-white"},
      {PrettyTableColorGray, "bg-neutral-600 text-white"},
      {PrettyTableColorDarkBlue, "bg-sky-900 text-white"},
  };
  return t;
}

// Has to hold the same keys as ptHeaderColorCls: a scheme missing here would lose its font weight
// without any error.
const ClassByIndex& ptHeaderTextCls() {
  static const ClassByIndex t = {
      {PrettyTableColorDefault, "font-bold uppercase tracking-wider"},
      {PrettyTableColorBlue, "font-semibold"},
      {PrettyTableColorGreen, "font-semibold"},
      {PrettyTableColorGray, "font-semibold"},
      {PrettyTableColorDarkBlue, "font-semibold"},
  };
  return t;
}

// The selector matches rows inside the element that carries the class, so it belongs on an
// ancestor of the rows. The exclamation mark makes it !important, so it wins over ordinary row
// backgrounds.
const ClassByIndex& ptRowHoverCls() {
  static const ClassByIndex t = {
      {PrettyTableColorDefault, "[&_tr:hover]:!bg-neutral-200"},
      {PrettyTableColorBlue, "[&_tr:hover]:!bg-sky-100"},
      {PrettyTableColorGreen, "[&_tr:hover]:!bg-green-100"},
      {PrettyTableColorGray, "[&_tr:hover]:!bg-neutral-200"},
      {PrettyTableColorDarkBlue, "[&_tr:hover]:!bg-sky-100"},
  };
  return t;
}

// Padding applies to the element that carries the class, unlike in the body table, where it is
// passed down to the cells.
const ClassByIndex& ptHeaderPaddingCls() {
  static const ClassByIndex t = {
      {PrettyTableSizeDefault, "p-4 text-sm"},
      {PrettyTableSizeCompact, "py-1.5 px-2 text-sm"},
      {PrettyTableSizeSuperCompact, "py-1 px-2 text-xs"},
  };
  return t;
}

// Set once on an ancestor: the td selector pads each cell, while the text size is inherited.
const ClassByIndex& ptBodyPaddingCls() {
  static const ClassByIndex t = {
      {PrettyTableSizeDefault, "text-sm [&_td]:p-4"},
      {PrettyTableSizeCompact, "text-sm [&_td]:py-1 [&_td]:px-2"},
      {PrettyTableSizeSuperCompact, "text-xs [&_td]:py-0.5 [&_td]:px-2"},
  };
  return t;
}

const ClassByIndex& ptPosCls() {
  static const ClassByIndex t = {
      {PrettyTableColLeft, "text-left"},
      {PrettyTableColRight, "text-right"},
      {PrettyTableColCenter, "text-center"},
  };
  return t;
}

// These act only on a flex container. flex-row-reverse packs the content to the right and also
// reverses its order, so the first child ends up rightmost.
const ClassByIndex& ptHeaderInnerPos() {
  static const ClassByIndex t = {
      {PrettyTableColLeft, ""},
      {PrettyTableColRight, "flex-row-reverse"},
      {PrettyTableColCenter, "justify-center"},
  };
  return t;
}

std::string_view lookupView(const ClassTable& table, std::string_view key) {
  // The table's transparent comparison (std::less<>) lets find take the view as it is, without
  // building a temporary string.
  auto it = table.find(key);
  return it == table.end() ? std::string_view() : std::string_view(it->second);
}

std::string_view lookupView(const ClassByIndex& table, int64_t key) {
  // A number outside the enumeration is simply a miss: key 7 in ptPosCls gives an empty view.
  auto it = table.find(key);
  return it == table.end() ? std::string_view() : std::string_view(it->second);
}

std::string_view lookupOrView(const ClassTable& table, std::string_view key, std::string_view fallback) {
  // A missing key and an empty entry look alike here, and both lead to the fallback. If the
  // fallback is missing too, the result is empty.
  std::string_view v = lookupView(table, key);
  return v.empty() ? lookupView(table, fallback) : v;
}

std::string lookup(const ClassTable& table, std::string_view key) { return std::string(lookupView(table, key)); }

std::string lookup(const ClassByIndex& table, int64_t key) { return std::string(lookupView(table, key)); }

std::string lookupOr(const ClassTable& table, std::string_view key, std::string_view fallback) {
  return std::string(lookupOrView(table, key, fallback));
}

}  // namespace vorn::webui
