/*
 * Routes the component manager's GET requests. answer_manager_request first checks the Host and
 * the request's origin. It then holds a wiki time budget while handle_manager_request runs.
 * handle_manager_request splits the target at its first "?", matches exact paths first and then
 * prefixes whose remainder is a part token, and sends each request to a JSON API, a .glb download,
 * an embedded page, the 3D viewer page or a built-in asset. Unknown routes and methods get a
 * plain-text 404.
 */
#include "manage/manager_routes.hpp"

#include <nlohmann/json.hpp>

#include <string>

#include "base/assets.hpp"
#include "http/request_origin.hpp"
#include "base/xml_escape.hpp"
#include "manage/component_lists.hpp"
#include "manage/part_summary.hpp"
#include "manage/renderer_frame.hpp"
#include "manage/request_target.hpp"
#include "manage/wiki_client.hpp"

namespace zelt::manage {
namespace {

using json = nlohmann::json;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kPlain = "text/plain; charset=UTF-8";

// A plain-text reply with no extra headers.
http::Response plain(int status, std::string body) { return http::Response{status, kPlain, std::move(body), {}}; }

// Each part resolved may run curl, and requests are served one at a time:
// one request answers for at most a list page's worth of parts, and leaves
// the rest out, as unknown.
json completeness(ManagerState& state, std::string_view query) {
  // A comma-separated list of part tokens. Empty pieces and repeats are skipped; "a,,a,b" looks up
  // a and b once each.
  const std::string ids = query_param(query, "ids").value_or("");
  json complete = json::object();
  std::string_view rest = ids;
  while (!rest.empty() && complete.size() < kMostListItems) {
    const auto comma = rest.find(',');
    const std::string piece(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (piece.empty() || complete.contains(piece)) continue;
    const PartToken token = parse_part_token(piece);
    const PartFiles files = resolve_part_files(state.files, token.source, token.id);
    // Past the request's wiki time the wiki's parts are left out, as unknown.
    if (token.source != "local" && wiki_time_spent()) continue;
    // One flag per file: "d" for the 3D model, "f" for the footprint, "s" for the symbol.
    complete[piece] = {{"d", files.glb.has_value()}, {"f", files.footprint.has_value()}, {"s", files.symbol.has_value()}};
  }
  return {{"complete", std::move(complete)}, {"status", "ok"}};
}

http::Response glb(ManagerState& state, std::string_view token_text) {
  const PartToken token = parse_path_token(token_text);
  const PartFiles files = resolve_part_files(state.files, token.source, token.id);
  if (!files.glb) return plain(404, "no glb");
  std::optional<std::string> bytes;
  if (token.source == "local") {
    bytes = read_local_part_file(token.id, *files.glb);
  } else {
    // A wiki model is fetched straight from the page's file URL. A local one is read beneath the
    // library root.
    bytes = curl_get(wiki_url(wiki_files_path(token.id) + "/" + *files.glb));
  }
  if (!bytes) return plain(404, "no glb");
  return http::Response{200, "model/gltf-binary", std::move(*bytes), {}};
}

// The token goes into a single-quoted script string: quotes and backslashes
// are escaped, and "<" so that no "</script>" can close the element early.
std::string script_string_text(std::string_view text) {
  // Example: a'b<c becomes a\'b\x3cc; all other characters pass through unchanged.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '<': out += "\\x3c"; break;
      default: out += c;
    }
  }
  return out;
}

http::Response viewer_page(std::string_view token) {
  while (token.ends_with('/')) token.remove_suffix(1);
  // The page is served at /viewer3d/{token}, so "../" reaches the server's /js/ and /glb/ routes.
  std::string page =
      "<!doctype html><html><head><meta charset=\"utf-8\"><style>html,body{margin:0;height:100%;background:#161b22;"
      "overflow:hidden}#w{width:100vw;height:100vh}</style></head><body><div id=\"w\"></div><script "
      "src=\"../js/zelt-3d-viewer.min.js\"></script><script>window.addEventListener('load',function(){try{window."
      "Zelt3DViewer.init(document.getElementById('w'),{modelUrl:'../glb/";
  page += script_string_text(token);
  page +=
      "',environmentUrl:'../js/environmentSpecular.env',zUp:true,showGround:true,showViewCube:true});}catch(e){"
      "document.body.innerHTML='<pre style=\"color:#f87171;font:12px monospace;padding:16px\">'+e.message+'</pre>';}"
      "});</script></body></html>";
  return http::Response{200, kHtml, std::move(page), {}};
}

http::Response asset(std::string_view key, const char* content_type) {
  // The asset's bytes are placed in the reply body under the content type the caller gives.
  return http::Response{200, content_type, std::string(assets::get(key)), {}};
}

// The viewer's script and texture change only with the program: a browser
// keeps them instead of fetching megabytes again for every part opened.
http::Response fixed_asset(std::string_view key, const char* content_type) {
  http::Response response = asset(key, content_type);
  response.headers.emplace_back("Cache-Control", "public, max-age=86400");
  return response;
}

}  // namespace

http::Response json_response(const json& value) {
  // dump(-1) writes compact JSON. The replace handler writes U+FFFD for invalid UTF-8 instead of
  // throwing.
  return http::Response{200, "application/json", value.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

http::Response html_message_response(std::string_view message, int status) {
  std::string body =
      "<body style='margin:0;background:#0d1117;color:#8b949e;font:13px -apple-system,sans-serif;display:flex;"
      "align-items:center;justify-content:center;height:100vh'><div>";
  body += xml_escape(message);
  body += "</div></body>";
  return http::Response{status, kHtml, std::move(body), {}};
}

http::Response handle_manager_request(ManagerState& state, std::string_view method, std::string_view target) {
  // Only the first "?" splits the target; any later "?" stays in the query.
  const auto question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  // A method other than GET gets the same 404 as an unknown path.
  if (method != "GET") return plain(404, "not found");

  // Gives the rest of the path after `prefix`, which may be empty, or nullopt when the path does
  // not start with it.
  const auto rest_after = [&](std::string_view prefix) -> std::optional<std::string_view> {
    if (!path.starts_with(prefix)) return std::nullopt;
    return path.substr(prefix.size());
  };
  if (path == "/") return asset("manage/index.html", kHtml);
  if (path == "/api/tabs") return json_response(component_tabs(state));
  if (path == "/api/list") return json_response(component_list(state, query));
  if (path == "/api/complete") return json_response(completeness(state, query));
  if (const auto token = rest_after("/api/part/")) return json_response(part_summary(state, parse_path_token(*token)));
  if (const auto token = rest_after("/glb/")) return glb(state, *token);
  // Both embed routes share embed_page and differ only in the file kind and element name they
  // pass.
  if (const auto token = rest_after("/embed/symbol/")) {
    const PartToken part = parse_path_token(*token);
    return embed_page(state, part.source, part.id, "sym", "zelt-symbol");
  }
  if (const auto token = rest_after("/embed/footprint/")) {
    const PartToken part = parse_path_token(*token);
    return embed_page(state, part.source, part.id, "fp", "zelt-footprint");
  }
  if (path == "/js/zelt-3d-viewer.min.js") return fixed_asset("manage/zelt-3d-viewer.min.js", "application/javascript");
  if (path == "/js/environmentSpecular.env") return fixed_asset("manage/environmentSpecular.env", "application/octet-stream");
  if (const auto token = rest_after("/viewer3d/")) return viewer_page(*token);
  return plain(404, "not found");
}

http::Response answer_manager_request(ManagerState& state, const http::Request& request, std::uint16_t own_port) {
  // The frames' pages are the routes that write files and start programs.
  const std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
  // Only the /embed/ routes get the same-origin test. Other routes face only the host and
  // cross-site checks.
  const bool writes = path.starts_with("/embed/");
  // A plain GET of "/" from another site passes, so the manager page can still be opened from a
  // link.
  const bool to_page = request.method == "GET" && path == "/";
  http::Response response;
  if (http::from_unknown_host(request, state.allowed_hosts)) {
    response = http::unknown_host_refusal();
  } else if (http::from_another_site(request, to_page) || (writes && http::from_foreign_origin(request, own_port))) {
    response = http::foreign_origin_refusal();
  } else {
    // The budget lives exactly as long as the route handling. Every wiki call of this one request
    // shares state.wiki_time.
    const WikiTimeBudget budget(state.wiki_time);
    response = handle_manager_request(state, request.method, request.target);
  }
  // Applied to every reply, refusals included.
  http::forbid_foreign_frames(response);
  return response;
}

}  // namespace zelt::manage
