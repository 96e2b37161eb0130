/*
 * Implements the three browser-header checks and the two 403 replies declared beside them. Each
 * check reads headers by their names, ignoring ASCII case, and returns true only when the request
 * should be refused. The functions keep no state of their own. The allowed-host list is built from
 * the environment and then passed into from_unknown_host.
 */
#include "http/request_origin.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.hpp"

namespace zelt::http {
namespace {

// Returns the first header whose name matches. A later duplicate is never looked at, so a request
// with two Host headers is judged by the first one.
std::optional<std::string_view> header(const Request& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (ascii_iequals(key, name)) return value;
  }
  return std::nullopt;
}

// An empty text counts as all digits. So "localhost:" passes as host "localhost" with no port.
bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The host of a Host header value without its port; nothing when the port
// is not a number.
std::optional<std::string_view> host_without_port(std::string_view value) {
  // A bracketed IPv6 host such as "[::1]:8080" keeps its brackets, giving "[::1]", so that
  // is_ip_literal can recognise it.
  if (value.starts_with('[')) {
    const auto close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = value.substr(close + 1);
    // After the closing bracket there may be nothing, or a colon and digits. "[::1]x" gives
    // nothing.
    if (!rest.empty() && !(rest.starts_with(':') && all_digits(rest.substr(1)))) return std::nullopt;
    return value.substr(0, close + 1);
  }
  // The last colon splits off the port. "box.lan:8080" gives "box.lan", while "box.lan:http" gives
  // nothing, which from_unknown_host treats as unknown.
  const auto colon = value.rfind(':');
  if (colon == std::string_view::npos) return value;
  if (!all_digits(value.substr(colon + 1))) return std::nullopt;
  return value.substr(0, colon);
}

bool is_ip_literal(std::string_view host) {
  // inet_pton needs a NUL-terminated string, which a string_view does not promise, hence the
  // copies. The buffer is sized for the larger IPv6 address and serves both forms.
  unsigned char address[sizeof(in6_addr)];
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    const std::string inner(host.substr(1, host.size() - 2));
    return ::inet_pton(AF_INET6, inner.c_str(), address) == 1;
  }
  // inet_pton takes only the four-part dotted decimal form, which is the
  // only form a browser sends.
  const std::string text(host);
  return ::inet_pton(AF_INET, text.c_str(), address) == 1;
}

}  // namespace

// An unset variable reads as empty and gives an empty list.
std::vector<std::string> allowed_hosts_from_environment() {
  std::vector<std::string> names;
  const char* value = std::getenv(kAllowedHostsVariable);
  std::string_view rest = value ? value : "";
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    // Only spaces are trimmed, not tabs. "a, ,b" gives "a" and "b".
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (piece.empty()) continue;
    names.push_back(ascii_lowercase(piece));
  }
  return names;
}

bool from_unknown_host(const Request& request, const std::vector<std::string>& allowed) {
  const auto value = header(request, "Host");
  if (!value || value->empty()) return false;
  const auto host = host_without_port(*value);
  // A Host whose port is not a number is refused instead of being matched against any name.
  if (!host) return true;
  // Literals and localhost pass before the allowed list is consulted, so an empty list still
  // admits them.
  if (is_ip_literal(*host) || ascii_iequals(*host, "localhost")) return false;
  return std::ranges::none_of(allowed, [&](const std::string& name) { return ascii_iequals(*host, name); });
}

Response unknown_host_refusal() { return {403, "application/json", R"({"error":"unknown host"})", {}}; }

bool from_another_site(const Request& request, bool to_page) {
  const auto site = header(request, "Sec-Fetch-Site");
  // "same-origin", "none" or a missing header let the request through.
  if (!site || !(ascii_iequals(*site, "cross-site") || ascii_iequals(*site, "same-site"))) return false;
  // A navigation inside a frame is no choice of the user's: it is what
  // framing and clickjacking are made of.
  const auto mode = header(request, "Sec-Fetch-Mode");
  const auto destination = header(request, "Sec-Fetch-Dest");
  // A navigation with no Sec-Fetch-Dest still counts as top-level, while "iframe" as destination
  // does not.
  const bool top_level = mode && ascii_iequals(*mode, "navigate") && (!destination || ascii_iequals(*destination, "document"));
  // With cross-site, navigate and document, to_page true gives false (allowed). The same headers
  // with to_page false give true.
  return !(to_page && top_level);
}

bool from_foreign_origin(const Request& request, std::uint16_t own_port) {
  const std::string port = std::to_string(own_port);
  const auto host = header(request, "Host");
  // Every Origin header is checked, and one foreign value is enough to refuse.
  for (const auto& [key, origin] : request.headers) {
    if (!ascii_iequals(key, "Origin")) continue;
    // Host names are case-insensitive; an empty Host names no origin.
    const bool own = ascii_iequals(origin, "http://127.0.0.1:" + port) ||
                     ascii_iequals(origin, "http://localhost:" + port) ||
                     (host && !host->empty() && ascii_iequals(origin, "http://" + std::string(*host)));
    if (!own) return true;
  }
  return false;
}

Response foreign_origin_refusal() {
  return {403, "application/json", R"({"error":"cross-origin request refused"})", {}};
}

void forbid_foreign_frames(Response& response) {
  // Appended, not replacing any header of the same name already in the response.
  response.headers.emplace_back("X-Frame-Options", "SAMEORIGIN");
  response.headers.emplace_back("Content-Security-Policy", "frame-ancestors 'self'");
}

}  // namespace zelt::http
