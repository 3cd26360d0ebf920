#include "vdom/mod.hpp"

#include <functional>
#include <utility>

namespace vorn::vdom {

// A runtime calls whatever handler it finds; an empty std::function would abort the program
// (there are no exceptions to report it), so an absent callback becomes one that does nothing.
Mod On(internal::heldText event, std::function<void()> h) {
  Handler wrapped = [h = std::move(h)](Event&) {
    if (h) h();
  };
  return Mod(std::in_place_type<internal::eventMod>, std::move(event), std::move(wrapped));
}

Mod OnEvent(internal::heldText event, Handler h) {
  if (!h) h = [](Event&) {};
  return Mod(std::in_place_type<internal::eventMod>, std::move(event), std::move(h));
}

}  // namespace vorn::vdom
