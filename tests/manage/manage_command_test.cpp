// The `manage` command as a user starts it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/http_client.hpp"
#include "support/run_cli.hpp"

namespace zelt::test {
namespace {

TEST(ManageCommand, PrintsWhyItCannotBind) {
  // A port held by this test for as long as the command runs.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const CliRun taken = run_cli({"manage", "--port", port});
  ::close(fd);
  EXPECT_EQ(taken.code, 1);
  EXPECT_EQ(taken.out, "");
  EXPECT_EQ(taken.err, "ERROR: bind 0.0.0.0:" + port + ": Address already in use (os error 98)\n");
}

// On port 0 the lines name the port the system chose, and the manager
// serves there as soon as it has printed them; it is ended then.
TEST(ManageCommand, PortZeroPrintsThePortTheSystemChoseAndServesThere) {
  const std::string head = "OK: zelt-lbr Manager on http://localhost:";
  std::string port;
  std::optional<HttpReply> page;
  SpawnOptions options;
  options.timeout_ms = 20'000;
  options.stop_when_output = [&](std::string_view out) {
    const auto hint_end = out.find("viewer.\n");
    if (!out.starts_with(head) || hint_end == std::string_view::npos) return false;
    port = std::string(out.substr(head.size(), out.find('\n') - head.size()));
    page = HttpClient("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port))).Get("/");
    return true;
  };
  const auto served = run_process({ZELT_LBR_EXE, "manage", "--port", "0"}, options);
  ASSERT_TRUE(served);
  EXPECT_FALSE(served->timed_out);
  ASSERT_FALSE(port.empty()) << served->out;
  EXPECT_GT(std::stoi(port), 0);
  EXPECT_EQ(served->out,
            "OK: zelt-lbr Manager on http://localhost:" + port +
                "\nHint: open it in a browser, or `zelt-desktop desktop_open_url {\"url\":\"http://localhost:" + port +
                "\"}`.\nHint: the component list is fetched from https://wiki.zelt-lbr.invalid; click a row to open "
                "the viewer.\n");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

}  // namespace
}  // namespace zelt::test
