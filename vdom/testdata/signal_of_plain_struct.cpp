// Does not compile, on purpose: a signal of a struct that does not describe its fields, as a
// user first writes it. The test (signal_plain_struct_message) checks that the compiler's
// message says what to add.
#include <string>
#include <vector>

#include "vdom/signal.hpp"

namespace {

struct Todo {
  std::string Title;
  bool Done = false;
};

}  // namespace

void makeTodos() { auto todos = vorn::vdom::NewSignal<std::vector<Todo>>({}); }
