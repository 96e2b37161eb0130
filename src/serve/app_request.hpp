#pragma once
// The live app's routes: one request in, one response out, over the shared
// objects of AppState. The transport only adapts requests to this function.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deliver/desktop_cli.hpp"
#include "http/message.hpp"
#include "serve/app_state.hpp"

namespace zelt::serve {

// What the routes need to know about the server they run in.
struct AppSettings {
  std::uint16_t own_port = 0;  // the listening port: pages on it are the app's own
  std::chrono::milliseconds desktop_timeout = deliver::kDesktopTimeout;
  std::vector<std::string> allowed_hosts{};  // Host names answered besides IP literals and "localhost"
};

// `path` is the request target up to its first "?"; `body` the request body
// for POST (empty for other methods).
http::Response handle_app_request(AppState& state, std::string_view method, std::string_view path,
                                  std::string_view body, const AppSettings& settings = {});

// Adapts a transport request: the query string is dropped, and the body is
// passed for POST only and only when it is UTF-8 text (otherwise empty).
// Refused (403) before any route runs: a Host that is no IP literal,
// "localhost" or allowed name; a request a browser marks as another site's,
// unless it navigates the window to the page. Requests that change something
// or reach the evaluation queue are refused when a page of another origin
// sent them. No reply may be framed by another site's page.
http::Response answer_app_request(AppState& state, const http::Request& request, const AppSettings& settings = {});

// True for the request after whose reply the server stops.
bool is_shutdown_request(const http::Request& request);

}  // namespace zelt::serve
