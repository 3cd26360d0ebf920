// Fetching a URL and decoding its body, as a gob stream or as JSON, into a typed value.
//
// The network request is made by the client transport, which only the browser client
// installs; on the server the slot stays empty and every fetch reports the fixed error
// `noTransportMessage`. Whatever happens, the callback runs exactly once, from a background
// task (background.hpp), never inside the call that started the fetch:
//
//   vorn::httputil::FetchGob<std::vector<Quote>>("/api/quotes",
//       [quotes, failed](std::vector<Quote> q, vorn::Error err) {
//         if (err.failed()) failed->Set(err.message()); else quotes->Set(std::move(q));
//       });
//
// Callbacks of different fetches may run at the same time as each other and as the code that
// started them; a callback that touches shared state makes that safe itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error/error.hpp"
#include "platform/gob/gob.hpp"
#include "platform/json/json.hpp"

namespace vorn::httputil {

// What a transport calls, once, when its request is over: the response body, or an error.
using TransportDone = std::function<void(std::string body, Error err)>;
// Starts a GET of `url` and returns; later calls `done` exactly once.
using Transport = std::function<void(const std::string& url, TransportDone done)>;

// The process-wide client transport slot: empty unless the browser client installs one
// (`clientTransport() = ...`), which it does before the first fetch and never changes
// afterwards; each fetch reads it, without a lock, when its background task runs.
Transport& clientTransport();

// The error text of a fetch when no transport is installed.
inline constexpr const char* noTransportMessage = "httputil: no client transport installed (client-only)";

// A fetch's callback: the value (decoded, zero, or partly decoded) and the error, if any.
template <class T>
using FetchCallback = std::function<void(T, Error)>;
// Decodes a body into the target, returning the decoder's error.
template <class T>
using DecodeFunc = std::function<Error(std::string_view body, T& target)>;

namespace internal {
// Runs in a background task: reads the transport slot and calls `deliver` once, with the body
// or with the error (the fixed one when no transport is installed).
void fetchBody(std::string url, TransportDone deliver);
}  // namespace internal

// Returns at once. In the background: a zero T is made; with no transport, or when the
// transport fails, the callback gets that zero T and the error; otherwise `decode` fills it
// and the callback gets it, partly filled when decode failed, with decode's error. An absent
// callback is skipped (the request still runs); an absent decode leaves the target zero.
template <class T>
void fetchInto(std::string url, FetchCallback<T> callback, DecodeFunc<T> decode) {
  internal::fetchBody(std::move(url), [callback = std::move(callback), decode = std::move(decode)](
                                          std::string body, Error err) {
    // Calling an empty function would throw on a background thread, where nothing catches it.
    if (!callback) return;
    T target{};
    if (err.failed()) {
      callback(std::move(target), std::move(err));
      return;
    }
    Error decodeErr = decode ? decode(body, target) : Error();
    callback(std::move(target), std::move(decodeErr));
  });
}

// fetchInto with a fresh gob decoder that reads one value.
template <class T>
void FetchGob(std::string url, FetchCallback<T> callback) {
  fetchInto<T>(std::move(url), std::move(callback),
               [](std::string_view body, T& target) { return vorn::gob::Decode(body, target); });
}

// fetchInto with the JSON decoder: object members matched to record fields by JSON name,
// members without a field ignored.
template <class T>
void FetchJSON(std::string url, FetchCallback<T> callback) {
  fetchInto<T>(std::move(url), std::move(callback),
               [](std::string_view body, T& target) { return vorn::json::Decode(body, target); });
}

}  // namespace vorn::httputil
