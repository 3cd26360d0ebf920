// Signal state carried across a hot swap.
//
// The client makes its long-lived signals (the pages' state) inside `CollectState`. When a new
// app.wasm replaces the running one, the old instance snapshots those signals as it is disposed
// and the new one restores them as it starts, matched by creation order (as the server's
// component collection does). Signals made outside `CollectState`, inside renders for example,
// start afresh.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::wasmruntime {

// Runs construct with every signal it makes adopted; they take the values the previous
// instance had, if this instance replaced one. Call it once, before mounting.
void CollectState(const std::function<void()>& construct);

// The page of a path pattern shown now is built by `construct` with its signals collected
// too, under `key` (the page and its parameters): the next instance restores them when the
// first page it builds is that page with those parameters, and never later. A new call replaces
// the last one's signals.
void CollectPageState(const std::string& key, const std::function<void()>& construct);

// No page of a pattern is shown: its signals leave the snapshot.
void DropPageState();

// The snapshot entries of the collected signals (what dispose hands on).
std::vector<std::string> StateSnapshot();

// The carried-over entries this instance started with (empty on a fresh page load).
const std::vector<std::string>& RestoredState();

// Wire form of the entries between two instances: a little-endian uint32 count, then per entry
// a uint32 length and the bytes. Decoding stops at the first truncated entry.
std::string encodeState(const std::vector<std::string>& entries);
std::vector<std::string> decodeState(std::string_view bytes);

// Hands the snapshot to the shim when it differs from the one handed last. Called after every
// event, timer, fetch answer and history move the client handled: a fault stops the instance
// without a dispose, and the next one then starts from the state before the faulting event
// instead of the initial values.
void KeepSnapshot();

// Sets the entries the next CollectState restores from (at start).
void setRestoredState(std::vector<std::string> entries);

}  // namespace vorn::wasmruntime
