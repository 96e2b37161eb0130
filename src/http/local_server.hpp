#pragma once
// The transport under both local web apps. One background thread accepts
// connections and reads requests from all of them at once, each read under a
// time-out, so a client that stalls holds up nobody else; complete requests
// are handed to the thread that called run(), which calls the handler for
// one request at a time, in arrival order. The handler never sees sockets.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/error.hpp"
#include "http/message.hpp"

namespace zelt::http {

// What a client may cost the server. Every byte a request sends counts
// against one of them, and each wait has an end.
struct ServerLimits {
  // A client gets this long for its request line and headers (and a
  // kept-alive connection this long to start its next request), and a reply
  // this long without progress, before its connection is closed.
  std::chrono::milliseconds header_time{5000};
  std::chrono::milliseconds transfer_idle{5000};
  // A body must arrive within body_time plus one second per
  // body_bytes_per_second of it, however it trickles in.
  std::chrono::milliseconds body_time{5000};
  std::uint64_t body_bytes_per_second = 64 * 1024;
  // Past this many open connections the longest-waiting one that has no
  // request with the handler is closed for the newcomer.
  std::size_t max_connections = 256;
};

class LocalServer {
 public:
  explicit LocalServer(Handler handler, ServerLimits limits = {});
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Listens on host (an IPv4 address) and port. The error is the system's
  // reason, for example "Address already in use (os error 98)".
  // Port 0 takes a free port chosen by the system; port() tells which.
  Result<void> bind(const std::string& host, std::uint16_t port);
  std::uint16_t port() const;
  // Serves until stop() is called; a handler may call it, and its own reply
  // is still sent before run() returns.
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelt::http
