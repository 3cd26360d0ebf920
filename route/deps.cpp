/*
 * Reads the current query anew each time a value is asked for.
 */
#include "route/deps.hpp"

#include "route/query.hpp"

namespace vorn::route {

std::string Deps::Query(std::string_view name) const {
  if (!RawQuery) return std::string();
  return QueryValue(RawQuery(), name);
}

}  // namespace vorn::route
