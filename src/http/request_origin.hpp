#pragma once
// Both local web apps listen on every interface, and any page the user's
// browser has open can send them requests. Three things tell such a request
// apart from the app's own page, an agent or curl:
// - Host: a page whose name was rebound to this machine sends its own name;
//   only IP literals and "localhost" reach the apps by right.
// - Sec-Fetch-Site: browsers mark a request a page of another site made.
// - Origin: browsers name the page behind a script's request (scripts cannot
//   change it).
// Requests without the browser's headers (curl, agents) are not affected.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace zelt::http {

// The variable that names further hosts the apps answer to (comma-separated,
// for example a name that forwards a port to this machine).
inline constexpr const char* kAllowedHostsVariable = "ZELT_LBR_ALLOWED_HOSTS";

// The names of ZELT_LBR_ALLOWED_HOSTS, lower-cased, empty pieces dropped.
std::vector<std::string> allowed_hosts_from_environment();

// True when the Host header names something other than an IPv4 or IPv6
// literal, "localhost" or one of `allowed` (any port, names ignoring case).
// A request without Host, or with an empty one, is not refused: no browser
// sends one.
bool from_unknown_host(const Request& request, const std::vector<std::string>& allowed);

// 403, {"error":"unknown host"}.
Response unknown_host_refusal();

// True when a browser marks the request as made by a page of another site
// ("cross-site" or "same-site"), unless it is the user's own top-level
// navigation to one of the app's pages (`to_page`).
bool from_another_site(const Request& request, bool to_page);

// True when the request carries an Origin header naming another origin than
// "http://127.0.0.1:<own_port>", "http://localhost:<own_port>" or
// "http://<its own Host header>" (the last covers a forwarded port).
bool from_foreign_origin(const Request& request, std::uint16_t own_port);

// 403, {"error":"cross-origin request refused"}.
Response foreign_origin_refusal();

// Pages of the app may be framed by the app's own pages only: a page of
// another site could otherwise lay them invisibly under a decoy and have the
// user click their buttons.
void forbid_foreign_frames(Response& response);

}  // namespace zelt::http
