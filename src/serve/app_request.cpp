/*
 * Routes the live app's HTTP requests. answer_app_request screens each request by Host, site and
 * origin, trims the target to its path and keeps a POST body only when it is UTF-8. It then hands
 * the request to handle_app_request, which tries the GET or the POST table. When neither table
 * matches, a path under /eval/<id> is treated as a poll for that evaluation's result. JSON bodies
 * are read leniently: a body that fails to parse, or lacks a string member, acts as if the member
 * were absent.
 */
#include "serve/app_request.hpp"

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/assets.hpp"
#include "base/json_text.hpp"
#include "base/json_value.hpp"
#include "base/number_parse.hpp"
#include "http/request_origin.hpp"
#include "base/text.hpp"
#include "deliver/delivery.hpp"

namespace zelt::serve {

namespace {

using nlohmann::json;

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOk = R"({"ok":true})";
constexpr std::string_view kEvalPrefix = "/eval/";
constexpr std::string_view kResultSuffix = "/result";

http::Response reply(std::string body) { return {200, std::string(kJson), std::move(body), {}}; }
http::Response reply(const json& value) { return reply(compact_json(value)); }
http::Response asset(std::string_view path, std::string_view content_type) {
  return {200, std::string(content_type), std::string(assets::get(path)), {}};
}
http::Response not_found() { return {404, std::string(kJson), R"({"error":"not found"})", {}}; }

// The member as text when the body is a JSON object holding a string there.
std::optional<std::string> string_member(Result<json>& body, const char* key) {
  // Moves the string out of the parsed body, so each key can be taken once. A failed parse, a body
  // that is not an object and a member that is not a string all give nullopt.
  if (!body || !body->is_object()) return std::nullopt;
  const auto found = body->find(key);
  if (found == body->end() || !found->is_string()) return std::nullopt;
  return std::move(found->get_ref<std::string&>());
}

// "/state?x=1" gives "/state"; with no '?' find returns npos and substr keeps the whole target.
std::string_view path_from_target(std::string_view target) { return target.substr(0, target.find('?')); }

http::Response get_route(AppState& state, std::string_view path, bool& matched) {
  // Set first and cleared only at the end, so every return above it reports a match.
  matched = true;
  if (path == "/" || path == "/index.html") return asset("serve/index.html", "text/html; charset=utf-8");
  if (path == "/favicon.svg") {
    // The icon changes only with the program: browsers may keep it.
    http::Response icon = asset("serve/favicon.svg", "image/svg+xml");
    icon.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return icon;
  }
  if (path == "/state") {
    const auto library = state.library();
    // Before any load the page gets an empty object.
    return reply(library ? library->state_json : std::string("{}"));
  }
  if (path == "/eval/pending") {
    // Each GET hands out the oldest waiting evaluation exactly once, with its id sent as a JSON
    // string.
    auto pending = state.take_pending_eval();
    if (!pending) return reply(std::string("{}"));
    return reply(json{{"code", std::move(pending->code)}, {"id", std::to_string(pending->id)}});
  }
  if (path == "/console") return reply(json{{"lines", state.console_lines()}});
  matched = false;
  return {};
}

http::Response post_route(AppState& state, std::string_view path, std::string_view body, const AppSettings& settings,
                          bool& matched) {
  matched = true;
  if (path == "/load") {
    auto request = read_json_value(body);
    // A body without a string lbr leaves the loaded library as it was but still answers ok.
    if (auto lbr = string_member(request, "lbr")) state.set_library(build_library_state(std::move(*lbr)));
    return reply(std::string(kOk));
  }
  if (path == "/eval") {
    auto request = read_json_value(body);
    // A missing code queues an empty evaluation. The id comes back at once, and the page polls for
    // the result at /eval/<id>.
    const std::uint64_t id = state.queue_eval(string_member(request, "code").value_or(""));
    return reply(json{{"id", std::to_string(id)}});
  }
  if (path == "/console") {
    auto request = read_json_value(body);
    // An unparsable body adds no line; a missing level reads as log.
    if (request) {
      const std::string level = string_member(request, "level").value_or("log");
      state.append_console("[" + level + "] " + string_member(request, "msg").value_or(""));
    }
    return reply(std::string(kOk));
  }
  if (path == "/deliver") {
    auto request = read_json_value(body);
    const std::string target = string_member(request, "target").value_or("kicad");
    // The library is shared read-only, so the delivery needs no lock while
    // it writes files and runs zelt-desktop.
    const auto library = state.library();
    // Both branches are lvalues of std::string, so the conditional yields the stored string itself
    // rather than a copied temporary, and kNone outlives the call.
    static const std::string kNone;
    return reply(deliver::deliver_library(target, library ? library->state.libraryName : kNone,
                                          library ? library->state.lbr : kNone, settings.desktop_timeout));
  }
  // Only acknowledges; the server stops after this reply through is_shutdown_request.
  if (path == "/shutdown") return reply(std::string(kOk));
  // For "/eval/7/result" the middle "7" is taken as the id. A body that is not JSON, or an id that
  // does not parse, stores nothing but still answers ok. The value is kept as compact text so the
  // poll can splice it into its reply unparsed.
  if (path.starts_with(kEvalPrefix) && path.substr(kEvalPrefix.size()).ends_with(kResultSuffix)) {
    std::string_view id_text = path.substr(kEvalPrefix.size());
    id_text.remove_suffix(kResultSuffix.size());
    if (const auto id = parse_u64(id_text)) {
      if (auto value = read_json_value(body)) state.store_result(*id, compact_json(*value));
    }
    return reply(std::string(kOk));
  }
  matched = false;
  return {};
}

}  // namespace

http::Response handle_app_request(AppState& state, std::string_view method, std::string_view path,
                                  std::string_view body, const AppSettings& settings) {
  bool matched = false;
  http::Response response;
  if (method == "GET") response = get_route(state, path, matched);
  else if (method == "POST") response = post_route(state, path, body, settings, matched);
  if (matched) return response;
  // Reached by any method whose table had no route, so GET /eval/7 polls evaluation 7. A stored
  // result is inlined with done true, otherwise done is false; an id that does not parse is not
  // found.
  if (path.starts_with(kEvalPrefix)) {
    const auto id = parse_u64(path.substr(kEvalPrefix.size()));
    if (!id) return not_found();
    if (auto value = state.read_result(*id)) return reply(R"({"done":true,"result":)" + *value + "}");
    return reply(std::string(R"({"done":false})"));
  }
  return not_found();
}

http::Response answer_app_request(AppState& state, const http::Request& request, const AppSettings& settings) {
  const std::string_view path = path_from_target(request.target);
  const bool get = request.method == "GET";
  // Only the page, its icon, the state and the console may be read by the
  // page's own plain GETs; everything else changes something or reaches the
  // evaluation queue.
  const bool reads_only = get && !path.starts_with(kEvalPrefix);
  // Only a navigation to the page itself may come from another site.
  const bool to_page = get && (path == "/" || path == "/index.html");
  http::Response response;
  if (http::from_unknown_host(request, settings.allowed_hosts)) {
    response = http::unknown_host_refusal();
  } else if (http::from_another_site(request, to_page) ||
             (!reads_only && http::from_foreign_origin(request, settings.own_port))) {
    response = http::foreign_origin_refusal();
  } else {
    const bool post = request.method == "POST";
    // A non-UTF-8 body reaches the routes as empty, so they behave as on a missing member.
    const std::string_view body = post && is_valid_utf8(request.body) ? std::string_view(request.body) : "";
    response = handle_app_request(state, request.method, path, body, settings);
  }
  // Applied to refusals as well, so every reply carries it.
  http::forbid_foreign_frames(response);
  return response;
}

bool is_shutdown_request(const http::Request& request) {
  return request.method == "POST" && path_from_target(request.target) == "/shutdown";
}

}  // namespace zelt::serve
