// The HTML document every page request of the pellix dev server receives.
#pragma once

#include <string>

namespace pellix {

// The fixed fourteen-line document with `inner` inside the element with id "app", unchanged
// and unescaped (it is already HTML). Lines end in a single line feed; the last one,
// "</html>", has none. The page loads "/app.css", "/wasm_exec.js" and "/wasmboot.js" from the
// web root; the client takes the "app" element over once it starts.
std::string document(const std::string& inner);

}  // namespace pellix
