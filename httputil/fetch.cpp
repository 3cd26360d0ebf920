#include "httputil/fetch.hpp"

#include <atomic>
#include <memory>

#include "httputil/background.hpp"

namespace vorn::httputil {

Transport& clientTransport() {
  static Transport transport;
  return transport;
}

namespace internal {

void fetchBody(std::string url, TransportDone deliver) {
  runInBackground([url = std::move(url), deliver = std::move(deliver)]() mutable {
    const Transport& transport = clientTransport();
    if (!transport) {
      deliver(std::string(), Error::New(noTransportMessage));
      return;
    }
    // The callback must run exactly once even if a faulty transport reports twice.
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    transport(url, [delivered, deliver = std::move(deliver)](std::string body, Error err) {
      if (delivered->exchange(true)) return;
      deliver(std::move(body), std::move(err));
    });
  });
}

}  // namespace internal
}  // namespace vorn::httputil
