// The router: method-and-path patterns, most specific wins.
//
// A pattern is "[METHOD ]/path". Without a method it takes every method; "GET" also takes HEAD.
// A path without a trailing slash matches exactly that path; one with a trailing slash matches
// that subtree; "/" matches everything no more specific pattern takes. Registration order does
// not matter. Registering a pattern that conflicts with an existing one aborts the program with
// a clear message, since that is a programming error found at start-up.
//
// A request path not in clean form ("." or ".." elements, repeated slashes) is answered 301 to
// its clean form before any handler runs. A method that no pattern for the path takes falls
// through to the less specific patterns (ultimately "/"): there is no 405.
#pragma once

#include <memory>
#include <string>

#include "platform/http/handler.hpp"

namespace vorn::http {

class Router {
 public:
  Router();
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  void handle(std::string pattern, Handler handler);
  // The same for a handler that may wait (on a lock, a long computation): the server runs it
  // on a thread of a small pool of its own, so the connections of the I/O thread that read
  // the request go on meanwhile. Such a handler cannot take the connection over.
  void handleBlocking(std::string pattern, Handler handler);
  // Where serve() sends a request, found once: a server that must know whether the handler
  // waits (to run it elsewhere) finds the route once, then serves it.
  struct Route {
    const Handler* handler = nullptr;  // nullptr: the router answers itself (400, 301, 404)
    bool blocking = false;             // registered with handleBlocking
    std::string redirect;              // the clean path or the subtree's root, for a 301
  };
  Route find(const Request& r) const;
  // Whether serve() hands `r` to a handler registered with handleBlocking.
  bool blocking(const Request& r) const { return find(r).blocking; }
  // Routes one request. Safe to call from many threads, also while routes are added.
  void serve(ResponseWriter& w, const Request& r) const { serve(w, r, find(r)); }
  // Serves `r` the way find(r) said.
  void serve(ResponseWriter& w, const Request& r, const Route& route) const;

 private:
  void add(std::string pattern, Handler handler, bool blocking);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::http
