// The manager against odd names and hostile callers: percent-encoded part
// tokens, wiki URLs that curl must not expand, oversized completeness
// requests, other sites' pages, links out of the library, and temporary
// files that others could reach.
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "manage/fake_world.hpp"
#include "manage/request_target.hpp"
#include "support/http_client.hpp"
#include "http/local_server.hpp"

namespace zelt::test {
namespace {

using ManagerGuards = ManagerWorld;

// Compares status, content type and body, tagging each failure with what so that cases inside a
// loop can be told apart.
void expect_reply(const http::Response& got, int status, const std::string& type, const std::string& body,
                  const std::string& what) {
  EXPECT_EQ(got.status, status) << what;
  EXPECT_EQ(got.content_type, type) << what;
  EXPECT_EQ(got.body, body) << what;
}

TEST_F(ManagerGuards, PathTokensAreDecodedAfterTheyAreSplitOff) {
  // These names hold a space, quote, hash, angle brackets, backslash, UTF-8 bytes and a bare
  // percent sign. Each one comes back only if the token is decoded after the path is split at "/".
  const std::vector<std::string> names = {"A B", "q\"uote", "h#sh", "<lt>", "back\\slash", "R\xC3\xA9gulateur", "50%"};
  for (const auto& name : names) local_part(name, {{"kicad_sym", ""}, {"glb", "model of " + name}});
  for (const auto& name : names) {
    const std::string token = manage::percent_encode("local:" + name);
    expect_reply(get("/glb/" + token + "/"), 200, "model/gltf-binary", "model of " + name, token);
  }
  // An encoded "/" stays in the id, which then names no part.
  local_part("x", {{"kicad_sym", ""}, {"glb", "x"}});
  // "%2F" decodes to a slash inside the id "x/../x", "%2E%2E" decodes to "..", and the last target
  // carries a NUL. None of them names a part.
  for (const char* target : {"/glb/local:x%2F..%2Fx", "/glb/local:%2E%2E", "/glb/local%3Ax%00"}) {
    expect_reply(get(target), 404, "text/plain; charset=UTF-8", "no glb", target);
  }
}

TEST_F(ManagerGuards, WikiUrlsCarryTheIdEncodedAndCurlExpandsNothing) {
  // The request's "%20" decodes to a space. The wiki URL then carries "[", "]" and the space as
  // %5B, %5D and %20, so curl sees no brackets to expand.
  reply("/api/v1/pages/m%5B1-4%5D%20x/files", R"({"files":[{"name":"m{a,b}.glb"}]})");
  reply("/api/v1/pages/m%5B1-4%5D%20x/files/m{a,b}.glb", "GLB");
  expect_reply(get("/glb/wiki:m[1-4]%20x"), 200, "model/gltf-binary", "GLB", "wiki glb");
  // The braced file name appears in a single logged call, passed on as listed rather than split
  // into one request per alternative.
  EXPECT_EQ(calls("curl"), (std::vector<std::string>{curl_args("/api/v1/pages/m%5B1-4%5D%20x/files"),
                                                     curl_args("/api/v1/pages/m%5B1-4%5D%20x/files/m{a,b}.glb")}));
}

TEST_F(ManagerGuards, CompletenessAnswersForOnePageOfPartsAtMost) {
  // The ids are p0 twice, then p1 to p149: 151 entries but 150 distinct. The answer holds exactly
  // p0 to p99, so the repeated p0 did not take a second slot.
  std::string ids = "local:p0,local:p0";
  for (int i = 1; i < 150; ++i) ids += ",local:p" + std::to_string(i);
  const auto complete = nlohmann::json::parse(get("/api/complete?ids=" + ids).body)["complete"];
  EXPECT_EQ(complete.size(), 100u);
  EXPECT_TRUE(complete.contains("local:p99"));
  EXPECT_FALSE(complete.contains("local:p100"));
}

TEST_F(ManagerGuards, FramesRefuseOtherSitesPages) {
  local_part("abc", {{"kicad_sym", "(kicad_symbol_lib)"}});
  // Only "h" is allowed besides localhost, and the Host header names it with port 1.
  state.allowed_hosts = {"h"};
  const auto answer = [&](const char* target, const char* origin) {
    return manage::answer_manager_request(state, {"GET", target, "", {{"Origin", origin}, {"Host", "h:1"}}}, 8785);
  };
  // The refusal comes before any rendering, so no render call is logged.
  expect_reply(answer("/embed/symbol/local:abc", "http://evil.example"), 403, "application/json",
               R"({"error":"cross-origin request refused"})", "foreign");
  EXPECT_TRUE(calls("render").empty());
  // An Origin of localhost on the port passed in (8785) is accepted, as is an Origin equal to the
  // Host.
  EXPECT_EQ(answer("/embed/symbol/local:abc", "http://localhost:8785").status, 200);
  EXPECT_EQ(answer("/embed/symbol/local:abc", "http://h:1").status, 200);
  // The index page is served whatever the Origin.
  EXPECT_EQ(answer("/", "http://evil.example").status, 200);
}

// Before any route: a name rebound to this machine, and requests a browser
// marks as another site's (an <img> or <iframe> on any page), run nothing.
TEST_F(ManagerGuards, RebindingAndOtherSitesRunNothing) {
  local_part("abc", {{"kicad_sym", "(kicad_symbol_lib)"}});
  const struct {
    const char* target;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
    const char* body;  // nullptr: the route's own
  } cases[] = {
      {"/api/tabs", {{"Host", "evil.example:8785"}}, 403, R"({"error":"unknown host"})"},
      {"/embed/symbol/local:abc", {{"Host", "evil.example"}, {"Origin", "http://evil.example"}}, 403,
       R"({"error":"unknown host"})"},
      {"/api/complete?ids=local:abc", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}}, 403,
       R"({"error":"cross-origin request refused"})"},
      {"/embed/symbol/local:abc",
       {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "iframe"}}, 403,
       R"({"error":"cross-origin request refused"})"},
      {"/", {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}}, 200,
       nullptr},
      {"/embed/symbol/local:abc", {{"Host", "localhost:8785"}, {"Sec-Fetch-Site", "same-origin"}}, 200, nullptr},
  };
  // The cases are an unknown Host (with or without Origin), a no-cors cross-site fetch and a
  // cross-site iframe, which are all refused. A cross-site top-level navigation to "/" and a
  // same-origin embed are served.
  for (const auto& c : cases) {
    const auto got = manage::answer_manager_request(state, {"GET", c.target, "", c.headers}, 8785);
    EXPECT_EQ(got.status, c.status) << c.target;
    if (c.body) {
      EXPECT_EQ(got.body, c.body) << c.target;
    }
    // Refusals carry the frame-ancestors header as well, and it comes last among the headers.
    EXPECT_EQ(got.headers.back(), (std::pair<std::string, std::string>{"Content-Security-Policy", "frame-ancestors 'self'"}))
        << c.target;
  }
  // Of the three embed requests, only the same-origin one reached the renderer.
  EXPECT_EQ(calls("render").size(), 1u);
}

// One request's wiki calls share one time limit; what they did not learn in
// it is left out, and learnt by a later request.
TEST_F(ManagerGuards, OneRequestsWikiWorkIsBoundedInTime) {
  // This fake curl logs its arguments and, while the "slow" file exists, sleeps 0.2 s before
  // returning an empty listing.
  write_tool("curl", "#!/bin/bash\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$*\" >> \"$ZELT_FAKE_DIR/curl.log\"\n"
                     "[ -f \"$ZELT_FAKE_DIR/slow\" ] && sleep 0.2\nprintf '{\"files\":[]}'\n");
  write_file(dir.file("slow"), "");
  // All 20 wiki ids share one 500 ms budget. At 0.2 s a listing, only a few can finish, so the
  // answer holds local:abc plus a handful, between 2 and 9 entries.
  state.wiki_time = std::chrono::milliseconds(500);
  std::string ids = "local:abc";
  for (int i = 0; i < 20; ++i) ids += ",w" + std::to_string(i);
  local_part("abc", {{"kicad_sym", ""}});
  const auto start = std::chrono::steady_clock::now();
  const auto first = nlohmann::json::parse(manage::answer_manager_request(state, {"GET", "/api/complete?ids=" + ids, "", {}}, 8785).body);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  const std::size_t learnt = first["complete"].size();
  EXPECT_GT(learnt, 1u);
  EXPECT_LT(learnt, 10u);
  EXPECT_TRUE(first["complete"].contains("local:abc"));
  // Curl calls stay within one more than the entries answered, so ids left out did not each start
  // a call.
  EXPECT_LE(calls("curl").size(), learnt + 1);

  std::filesystem::remove(dir.file("slow"));
  const auto second = nlohmann::json::parse(manage::answer_manager_request(state, {"GET", "/api/complete?ids=" + ids, "", {}}, 8785).body);
  // With curl fast again, all 21 ids are answered, which shows the skipped ones were not
  // remembered as failures.
  EXPECT_EQ(second["complete"].size(), 21u);
}

TEST_F(ManagerGuards, TemporaryFilesLiveInAFolderOnlyThisUserCanEnter) {
  local_part("abc", {{"kicad_sym", "(kicad_symbol_lib)"}});
  // This is the per-process temporary folder name. A directory link is planted there before the
  // manager makes the folder.
  const std::string folder = dir.file("tmp/zelt-lbr-manage-" + std::to_string(::getpid()));
  std::filesystem::create_directory(dir.file("elsewhere"));
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), folder);
  expect_reply(get("/embed/symbol/local:abc"), 500, "text/html; charset=utf-8",
               "<body style='margin:0;background:#0d1117;color:#8b949e;font:13px -apple-system,sans-serif;"
               "display:flex;align-items:center;justify-content:center;height:100vh'><div>temp write failed</div>"
               "</body>",
               "planted link");
  // Nothing was written through the planted link.
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("elsewhere")));

  std::filesystem::remove(folder);
  EXPECT_EQ(get("/embed/symbol/local:abc").status, 200);
  struct stat info {};
  // lstat checks the folder itself rather than a link target, and it must be a real folder that
  // only its owner can enter (0700).
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(file_exists(folder + "/zeltlbr-mgr-local-abc.kicad_sym"));
}

// Over a real socket: a link inside the library is followed only while it
// stays inside the library.
TEST_F(ManagerGuards, LinksLeadingOutOfTheLibraryAreNotServed) {
  // out's files link to files beside the library, and outdir is a directory link to a folder
  // outside. in.glb is a relative link that wanders through out and lands back on in/in.kicad_sym,
  // which is empty.
  write_file(dir.file("secret.glb"), "secret");
  write_file(dir.file("secret.kicad_sym"), "(kicad_symbol_lib)");
  std::filesystem::create_directories(dir.file("library/out"));
  std::filesystem::create_symlink(dir.file("secret.kicad_sym"), dir.file("library/out/out.kicad_sym"));
  std::filesystem::create_symlink(dir.file("secret.glb"), dir.file("library/out/out.glb"));
  std::filesystem::create_directories(dir.file("away/outdir"));
  write_file(dir.file("away/outdir/outdir.glb"), "secret");
  write_file(dir.file("away/outdir/outdir.kicad_sym"), "");
  std::filesystem::create_directory_symlink(dir.file("away/outdir"), dir.file("library/outdir"));
  local_part("in", {{"kicad_sym", ""}});
  std::filesystem::create_symlink("../out/../in/in.kicad_sym", dir.file("library/in/in.glb"));

  // The handler needs the port, which is known only after bind on port 0, so it reads it through
  // self, which is set once the server exists.
  http::LocalServer* self = nullptr;
  http::LocalServer server([&](const http::Request& request) {
    return manage::answer_manager_request(state, request, self->port());
  });
  self = &server;
  ASSERT_TRUE(server.bind("127.0.0.1", 0));
  std::thread loop([&] { server.run(); });
  test::HttpClient client("127.0.0.1", server.port());
  const struct {
    const char* target;
    int status;
    const char* body;
  } cases[] = {
      {"/glb/local:out", 404, "no glb"},
      {"/glb/local:outdir", 404, "no glb"},
      {"/glb/local:in", 200, ""},
      {"/api/complete?ids=local:out", 200,
       R"({"complete":{"local:out":{"d":false,"f":false,"s":false}},"status":"ok"})"},
  };
  for (const auto& c : cases) {
    const auto got = client.Get(c.target);
    ASSERT_TRUE(got) << c.target;
    EXPECT_EQ(got->status, c.status) << c.target;
    EXPECT_EQ(got->body, c.body) << c.target;
  }
  const auto symbol = client.Get("/embed/symbol/local:out");
  // The server is stopped and the loop thread joined before the last assertion, so a failure there
  // cannot leave the thread running.
  server.stop();
  loop.join();
  ASSERT_TRUE(symbol);
  EXPECT_NE(symbol->body.find("no symbol for out"), std::string::npos);
}

}  // namespace
}  // namespace zelt::test
