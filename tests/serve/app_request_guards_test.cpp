// The live app against other sites' pages and against agents that never
// read: requests from a foreign origin, names rebound to this machine and
// pages of other sites, and the bounds of the evaluation queue, its results
// and the console.
#include <gtest/gtest.h>

#include <cstdlib>

#include "http/request_origin.hpp"
#include "serve/app_request.hpp"

namespace zelt::serve {
namespace {

constexpr std::string_view kRefused = R"({"error":"cross-origin request refused"})";

// Every case runs against one shared AppState, so each allowed POST to /eval takes the next
// evaluation id and the check after the loop can count them.
TEST(AppRequestGuards, ForeignOriginsMayOnlyRead) {
  const struct {
    const char* method;
    const char* target;
    const char* origin;  // nullptr: no Origin header
    const char* host;
    // True means a 403 whose body is exactly kRefused; false means the route itself answered with
    // 200.
    bool refused;
  } cases[] = {
      {"POST", "/eval", "http://evil.example", "127.0.0.1:8784", true},
      {"POST", "/eval", nullptr, "127.0.0.1:8784", false},
      {"POST", "/eval", "http://127.0.0.1:8784", "127.0.0.1:8784", false},
      {"POST", "/eval", "http://LOCALHOST:8784", "", false},
      {"POST", "/eval", "http://box.example:9000", "BOX.example:9000", false},  // a forwarded port, allowed
      {"POST", "/eval", "http://localhost:8785", "localhost:8785", false},
      {"POST", "/eval", "http://localhost:8785", "127.0.0.1:8784", true},
      {"POST", "/eval", "null", "127.0.0.1:8784", true},
      {"POST", "/load", "http://evil.example", "", true},
      {"POST", "/console", "http://evil.example", "", true},
      {"POST", "/deliver", "http://evil.example", "", true},
      {"POST", "/shutdown", "http://evil.example", "", true},
      {"POST", "/eval/1/result", "http://evil.example", "", true},
      {"GET", "/eval/pending", "http://evil.example", "", true},
      {"GET", "/eval/1", "http://evil.example", "", true},
      {"GET", "/state", "http://evil.example", "", false},
      {"GET", "/console", "http://evil.example", "", false},
      {"GET", "/", "http://evil.example", "", false},
  };
  // The state is built once, outside the loop, so the evaluation id counter carries on from case
  // to case instead of restarting.
  AppState state;
  for (const auto& c : cases) {
    http::Request request{c.method, c.target, "", {{"Host", c.host}}};
    // The header name is lowercase here while the Host header is capitalised, so the refusal cases
    // pass only if Origin is matched whatever its case.
    if (c.origin) request.headers.emplace_back("origin", c.origin);
    const auto response = answer_app_request(state, request, {.own_port = 8784, .allowed_hosts = {"box.example"}});
    // This label tags each failure with the method, the target and the Origin, or "-" when none
    // was sent.
    const std::string what = std::string(c.method) + " " + c.target + " from " + (c.origin ? c.origin : "-");
    EXPECT_EQ(response.status, c.refused ? 403 : 200) << what;
    // The body is compared as well as the status, so an allowed reply must never carry the refusal
    // text and a refusal must carry exactly that text.
    EXPECT_EQ(response.body == kRefused, c.refused) << what;
    if (c.refused) {
      // The content type is checked only on refusals; allowed routes such as GET / answer with
      // their own types.
      EXPECT_EQ(response.content_type, "application/json") << what;
    }
  }
  // The refused POSTs to /eval queued nothing: only the five allowed ones did.
  EXPECT_EQ(answer_app_request(state, {"POST", "/eval", "", {}}).body, R"({"id":"6"})");
}

// Host and Sec-Fetch-Site are checked before any route, on every route.
TEST(AppRequestGuards, RebindingAndOtherSitesAreRefusedBeforeAnyRoute) {
  constexpr std::string_view unknown = R"({"error":"unknown host"})";
  const struct {
    const char* method;
    const char* target;
    // The failure label reads headers.front(), so every case must list at least one header.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string_view body;  // of a refusal; empty: answered by the route
  } cases[] = {
      {"GET", "/state", {{"Host", "evil.example:8784"}}, unknown},
      {"POST", "/eval", {{"Host", "evil.example:8784"}, {"Origin", "http://evil.example:8784"}}, unknown},
      {"GET", "/", {{"Host", "localhost.evil.example"}}, unknown},
      {"GET", "/", {{"Host", "127.0.0.1:x"}}, unknown},
      {"GET", "/", {{"Host", "[::1"}}, unknown},
      {"GET", "/state", {{"Host", "LocalHost:8784"}}, ""},
      {"GET", "/state", {{"Host", "10.0.0.7"}}, ""},
      {"GET", "/state", {{"Host", "[::1]:8784"}}, ""},
      {"GET", "/state", {{"Host", "box.example"}}, ""},  // allowed by name
      {"GET", "/state", {{"Host", "127.0.0.1:8784"}, {"Sec-Fetch-Site", "cross-site"}}, kRefused},
      {"GET", "/eval/pending", {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "no-cors"}}, kRefused},
      {"GET", "/state", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}}, kRefused},
      {"GET", "/", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "iframe"}},
       kRefused},
      {"GET", "/", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}},
       ""},
      {"GET", "/index.html", {{"sec-fetch-site", "Cross-Site"}, {"sec-fetch-mode", "navigate"}}, ""},
      {"GET", "/eval/pending", {{"Sec-Fetch-Site", "same-origin"}}, ""},
      {"GET", "/eval/pending", {{"Sec-Fetch-Site", "none"}}, ""},
  };
  AppState state;
  // One evaluation is queued up front, so GET /eval/pending has something to take. The final check
  // shows that refused reads left it queued and that only the allowed same-origin read removed it.
  handle_app_request(state, "POST", "/eval", R"({"code":"1"})");
  for (const auto& c : cases) {
    // No Origin is sent in most cases, so Host and the Sec-Fetch headers decide. A request with no
    // Host at all passes the host check. A cross-site navigation is allowed to a page unless
    // Sec-Fetch-Dest is iframe. Header names and values are matched in any case, as the lowercase
    // /index.html case shows.
    const auto response =
        answer_app_request(state, {c.method, c.target, "", c.headers}, {.own_port = 8784, .allowed_hosts = {"box.example"}});
    const std::string what = std::string(c.method) + " " + c.target + " " + c.headers.front().second;
    // A case with a refusal body expects 403 from the guard; a case with an empty body expects 200
    // from the route.
    EXPECT_EQ(response.status, c.body.empty() ? 200 : 403) << what;
    if (!c.body.empty()) {
      EXPECT_EQ(response.body, c.body) << what;
    }
    // No reply of the app may be framed by another site.
    EXPECT_EQ(response.headers, (std::vector<std::pair<std::string, std::string>>{
                                    {"X-Frame-Options", "SAMEORIGIN"},
                                    {"Content-Security-Policy", "frame-ancestors 'self'"}}))
        << what;
  }
  // Only the allowed reads took the queued evaluation.
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/pending", "").body, "{}");
}

// The variable is a comma-separated list. Each entry is trimmed and lowercased, and empty entries
// are skipped, so " Box.Example, ,other " yields box.example and other. Once the variable is
// unset, the list is empty.
TEST(AppRequestGuards, AllowedHostsComeFromOneVariable) {
  ::setenv("ZELT_LBR_ALLOWED_HOSTS", " Box.Example, ,other ", 1);
  EXPECT_EQ(http::allowed_hosts_from_environment(), (std::vector<std::string>{"box.example", "other"}));
  ::unsetenv("ZELT_LBR_ALLOWED_HOSTS");
  EXPECT_TRUE(http::allowed_hosts_from_environment().empty());
}

TEST(AppRequestGuards, WaitingEvaluationsAndUnreadResultsAreBounded) {
  AppState state;
  // This posts kMostWaitingEvals + 1 evaluations, one over the bound, so the oldest, id 1, is
  // dropped. The body "{}" has no code, so the code that is handed out is "".
  for (std::size_t i = 0; i <= kMostWaitingEvals; ++i) handle_app_request(state, "POST", "/eval", "{}");
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/pending", "").body, R"({"code":"","id":"2"})");

  // Results are stored for ids 1 through kMostWaitingEvals + 1, again one over the bound, so the
  // result of id 1 is dropped unread.
  for (std::size_t id = 1; id <= kMostWaitingEvals + 1; ++id) {
    handle_app_request(state, "POST", "/eval/" + std::to_string(id) + "/result", "7");
  }
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/1", "").body, R"({"done":false})");
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/2", "").body, R"({"done":true,"result":7})");
  // Each of the two drops adds exactly one warning line, naming the id that was lost.
  EXPECT_EQ(state.console_lines(),
            (std::vector<std::string>{
                "[warn] zelt-lbr: evaluation 1 dropped unrun: more than 1000 were waiting for the page",
                "[warn] zelt-lbr: result of evaluation 1 dropped unread: more than 1000 were waiting"}));

  // A result read is freed once another is read; reading it again at once
  // still answers.
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/2", "").body, R"({"done":true,"result":7})");
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/3", "").body, R"({"done":true,"result":7})");
  // Reading id 3 released the result of id 2, which had already been read, so id 2 now answers as
  // if it had never been stored.
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/2", "").body, R"({"done":false})");
}

// In bytes as well: the oldest go first, with a console line; the console
// keeps the newest lines that fit, and cuts a longer one at a character.
TEST(AppRequestGuards, QueuedCodeUnreadResultsAndConsoleAreBoundedInBytes) {
  // The tiny byte bounds make every drop easy to trace: 10 bytes of queued code, 8 bytes of unread
  // results, 200 bytes of console.
  AppState state({.waiting_eval_bytes = 10, .unread_result_bytes = 8, .console_bytes = 200});
  // Three codes of 4 bytes each make 12 bytes, which is over 10, so the oldest, aaaa with id 1, is
  // dropped and 8 bytes stay queued.
  for (const char* code : {"aaaa", "bbbb", "cccc"}) handle_app_request(state, "POST", "/eval", R"({"code":")" + std::string(code) + "\"}");
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/pending", "").body, R"({"code":"bbbb","id":"2"})");
  // A result is counted with its quotes, so "abc" takes 5 bytes.
  handle_app_request(state, "POST", "/eval/7/result", R"("abc")");
  handle_app_request(state, "POST", "/eval/8/result", R"(  "def"  )");  // counted as stored: 5 bytes
  // 5 + 5 = 10 bytes is over the bound of 8, so the older result, id 7, is dropped and id 8 stays.
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/7", "").body, R"({"done":false})");
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/8", "").body, R"({"done":true,"result":"def"})");
  EXPECT_EQ(state.console_lines(),
            (std::vector<std::string>{"[warn] zelt-lbr: evaluation 1 dropped unrun: more than 10 bytes were waiting for the page",
                                      "[warn] zelt-lbr: result of evaluation 7 dropped unread: more than 8 bytes were waiting"}));
  handle_app_request(state, "POST", "/console", R"({"msg":"short"})");
  EXPECT_EQ(state.console_lines().back(), "[log] short");
  // The two warnings plus "[log] short" still fit in 200 bytes, so all three lines are kept.
  EXPECT_EQ(state.console_lines().size(), 3u);
  // The line is "[log] " (6 bytes) + 193 x's + é (2 bytes in UTF-8), 201 bytes in all. It is cut
  // before the é rather than inside it, leaving 199 bytes. No older line fits beside it, so it is
  // the only line left.
  handle_app_request(state, "POST", "/console", R"({"msg":")" + std::string(193, 'x') + "\u00e9\"}");
  EXPECT_EQ(state.console_lines(), (std::vector<std::string>{"[log] " + std::string(193, 'x')}));
}

// One item larger than its whole bound goes alone; the others stay.
TEST(AppRequestGuards, AnItemLargerThanItsBoundDropsOnlyItself) {
  // Only the two queue bounds are set here; the console keeps its default size.
  AppState state({.waiting_eval_bytes = 10, .unread_result_bytes = 8});
  handle_app_request(state, "POST", "/eval", R"({"code":"aaaa"})");
  handle_app_request(state, "POST", "/eval/7/result", R"("abc")");
  // Eleven d's make 11 bytes, more than the whole 10-byte bound. This evaluation is dropped on its
  // own and aaaa stays queued.
  handle_app_request(state, "POST", "/eval", R"({"code":"ddddddddddd"})");
  // Quoted, "abcdefghi" is 11 bytes, over the 8-byte bound. Only this result is dropped; "abc" at
  // 5 bytes stays.
  handle_app_request(state, "POST", "/eval/9/result", R"("abcdefghi")");
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/pending", "").body, R"({"code":"aaaa","id":"1"})");
  EXPECT_EQ(handle_app_request(state, "GET", "/eval/7", "").body, R"({"done":true,"result":"abc"})");
  EXPECT_EQ(state.console_lines(),
            (std::vector<std::string>{"[warn] zelt-lbr: evaluation 2 dropped unrun: larger than 10 bytes",
                                      "[warn] zelt-lbr: result of evaluation 9 dropped unread: larger than 8 bytes"}));
}

}  // namespace
}  // namespace zelt::serve
