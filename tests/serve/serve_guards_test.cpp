// The live app on loopback sockets: another site's page cannot queue code or
// stop the server, a rebound name and queued code past the byte limit get
// nowhere, and a zelt-desktop that hangs fails its delivery instead of
// holding up the app.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "http/local_server.hpp"
#include "serve/app_request.hpp"
#include "serve/serve_run.hpp"
#include "support/http_client.hpp"
#include "support/run_cli.hpp"

namespace zelt::test {
namespace {


// This is a std::string rather than a string_view so it can fill the std::string body field of
// each step.
const std::string kRefused = R"({"error":"cross-origin request refused"})";

// The server starts with --port 0, so the test takes its port from registered_port(bridge) and
// asserts it is positive before sending anything.
TEST(ServeGuards, AForeignPageCannotQueueCodeOrStopTheServer) {
  const std::string bridge_host = own_loopback_host();
  CaptureListener bridge(bridge_host.c_str(), 47084);
  auto serving = start_serve({"--port", "0"}, bridge_host);
  const int port = registered_port(bridge);
  ASSERT_GT(port, 0);
  test::HttpClient client("127.0.0.1", static_cast<std::uint16_t>(port));
  const std::string own = "http://127.0.0.1:" + std::to_string(port);
  // The order matters. A refused /eval takes no id, so the allowed ones get 1 and 2. After the
  // refused shutdown, id 3 shows the server still answers. The final shutdown, with no Origin,
  // ends the run.
  const struct {
    const char* path;
    std::optional<std::string> origin;
    int status;
    std::string body;
  } steps[] = {
      {"/eval", "http://evil.example", 403, kRefused},
      {"/eval", std::nullopt, 200, R"({"id":"1"})"},
      {"/eval", own, 200, R"({"id":"2"})"},
      {"/shutdown", "http://evil.example", 403, kRefused},
      {"/eval", std::nullopt, 200, R"({"id":"3"})"},  // still serving
      {"/shutdown", std::nullopt, 200, R"({"ok":true})"},
  };
  for (const auto& step : steps) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (step.origin) headers.emplace_back("Origin", *step.origin);
    // Every step sends text/plain, a type a cross-origin page can send without a CORS preflight,
    // so only the server's own guard stands between it and the queue.
    const auto reply = client.send("POST", step.path, "{}", "text/plain", headers);
    ASSERT_TRUE(reply) << step.path;
    EXPECT_EQ(reply->status, step.status) << step.path << " " << step.origin.value_or("-");
    EXPECT_EQ(reply->body, step.body) << step.path << " " << step.origin.value_or("-");
  }
  // get() waits for the serve run to end and checks that it exits with 0 after the allowed
  // shutdown.
  EXPECT_EQ(serving.get().code, 0);
}

// The zelt-desktop found first on PATH is a script that sleeps for 30 seconds, so only the 300 ms
// desktop_timeout can end the delivery.
TEST(ServeGuards, AHangingZeltDesktopFailsTheDeliveryAndTheAppGoesOn) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("bin"));
  write_file(dir.file("bin/zelt-desktop"), "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(dir.file("bin/zelt-desktop"), std::filesystem::perms::owner_all);
  // The old PATH is kept, with a fallback if it was unset, and restored once the server has
  // stopped.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (dir.file("bin") + ":" + old_path).c_str(), 1);

  serve::AppState state;
  // A library with deviceset D is loaded so /deliver gets as far as calling zelt-desktop instead
  // of answering "no library loaded".
  state.set_library(serve::build_library_state(R"(<deviceset name="D">)"));
  // The handler needs the server's port, but the server is built from the handler. The pointer is
  // set before bind and run, and it is read only while a request is being answered.
  http::LocalServer* self = nullptr;
  http::LocalServer server([&](const http::Request& request) {
    return serve::answer_app_request(state, request,
                                     {.own_port = self->port(), .desktop_timeout = std::chrono::milliseconds(300)});
  });
  self = &server;
  ASSERT_TRUE(server.bind("127.0.0.1", 0));
  std::thread loop([&] { server.run(); });
  test::HttpClient client("127.0.0.1", server.port());
  const auto start = std::chrono::steady_clock::now();
  const auto delivered = client.Post("/deliver", R"({"target":"fusion360"})", "application/json");
  // Both zelt-desktop calls of the delivery shared the one limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
  // /state still shows the library after the failed delivery, so the app kept answering and kept
  // its state.
  const auto state_reply = client.Get("/state");
  // The server is stopped and the thread joined before any ASSERT. A failing ASSERT returns early,
  // and a thread still joinable at that point would end the program through std::terminate.
  server.stop();
  loop.join();
  ::setenv("PATH", old_path.c_str(), 1);

  ASSERT_TRUE(delivered);
  // The error names the zelt-desktop call and the 300 ms limit, and the target appears by its
  // display name.
  EXPECT_EQ(delivered->body,
            R"({"error":"zelt-desktop send_files did not finish within 300 ms","offline":false,"ok":false,)"
            R"("target":"Fusion 360"})");
  ASSERT_TRUE(state_reply);
  EXPECT_NE(state_reply->body.find(R"("libraryName":"D")"), std::string::npos);
}

// Over loopback: a rebound name, another site's request and queued code past
// the byte limit are refused or trimmed, and a well-behaved client is
// answered at once all the while.
TEST(ServeGuards, RebindingOtherSitesAndQueuedBytesOverLoopback) {
  // The queue is capped at 1 MiB of code, which lets two 600 KiB codes show the byte limit.
  serve::AppState state({.waiting_eval_bytes = 1024 * 1024});
  http::LocalServer* self = nullptr;
  http::LocalServer server([&](const http::Request& request) {
    return serve::answer_app_request(state, request, {.own_port = self->port()});
  });
  self = &server;
  ASSERT_TRUE(server.bind("127.0.0.1", 0));
  std::thread loop([&] { server.run(); });
  // 600 × 1024 = 614400 bytes. Two of these make 1228800 bytes, over the 1048576 bytes of 1 MiB,
  // so the first is dropped.
  const std::string code(600 * 1024, 'c');
  const std::string queued = R"({"code":")" + code + "\"}";
  // Each raw request is checked only against the end of its reply, so the status line and headers
  // are not pinned.
  const struct {
    std::string request;
    std::string reply_end;
  } steps[] = {
      {"GET /state HTTP/1.1\r\nHost: evil.example:8784\r\n", R"({"error":"unknown host"})"},
      {"GET /eval/pending HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-Fetch-Site: cross-site\r\n", std::string(kRefused)},
      {"POST /eval HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(queued.size()) + "\r\n\r\n" +
           queued,
       R"({"id":"1"})"},
      {"POST /eval HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(queued.size()) + "\r\n\r\n" +
           queued,
       R"({"id":"2"})"},
      {"GET /console HTTP/1.1\r\nHost: localhost\r\n",
       R"({"lines":["[warn] zelt-lbr: evaluation 1 dropped unrun: more than 1 MiB were waiting for the page"]})"},
      {"GET /eval/pending HTTP/1.1\r\nHost: localhost\r\n", R"(,"id":"2"})"},
  };
  for (const auto& step : steps) {
    std::string request = step.request;
    // Requests that only have headers get the blank line that ends them; requests with a body
    // already contain it.
    if (!request.ends_with("\r\n\r\n") && request.find("\r\n\r\n") == std::string::npos) request += "\r\n";
    RawConnection connection(server.port());
    ASSERT_TRUE(connection.write(request));
    const std::string reply = connection.read_all(5, step.reply_end);
    EXPECT_TRUE(reply.ends_with(step.reply_end)) << step.request.substr(0, 60) << "\n" << reply.substr(0, 300);
    const auto start = std::chrono::steady_clock::now();
    // After each raw step, a fresh client must get /state within 250 ms, which shows that the
    // earlier connection holds nothing up.
    const auto plain = test::HttpClient("127.0.0.1", server.port()).Get("/state");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->body, "{}");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  }
  server.stop();
  loop.join();
}

}  // namespace
}  // namespace zelt::test
