// The quotation record that "GET /api/quotes" sends and the data page shows, and the fixed
// list the server answers with.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"

namespace app {

// One quotation. Travels by its name and field names: the gob stream describes the type
// "Quote" with the string fields Author and Text, in that order.
struct Quote {
  std::string Author;
  std::string Text;  // without quotation marks

  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() {
    return std::make_tuple(vorn::record::F("Author", &Quote::Author), vorn::record::F("Text", &Quote::Text));
  }
  friend bool operator==(const Quote&, const Quote&) = default;
};

// A new list of the four sample quotes, always the same ones in the same order.
std::vector<Quote> sampleQuotes();

}  // namespace app
