// How the process starts and ends, whatever its surroundings.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/spawn.hpp"
#include "support/run_cli.hpp"

namespace zelt::test {
namespace {

TEST(Process, ClosedStandardStreamsAreReopened) {
  // With standard output closed, the OK line goes to /dev/null, not into a
  // file the command may have opened on descriptor 1.
  auto run = run_process({"bash", "-c", "\"$0\" health >&- 2>&- <&-; echo $?", ZELT_LBR_EXE});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->out, "0\n");
}

TEST(Process, StackOverflowIsReported) {
  auto run = run_process({ZELT_STACK_PROBE});
  ASSERT_TRUE(run);
  EXPECT_NE(run->exit_code, 0);
  EXPECT_NE(run->err.find("ERROR: stack overflow"), std::string::npos) << run->err;
}

// Limits and failures of the surroundings end in one ERROR: line and exit 1,
// with no temporary file left: a file-size limit, memory running out, a
// report that cannot be written, an input that never ends.
TEST(Process, SurroundingsThatFailEndInAnErrorLine) {
  const std::string examples = std::string(ZELT_SOURCE_DIR) + "/examples/";
  const std::string generate = "\"$0\" generate --sym " + examples + "ZLT1117.kicad_sym --fp " + examples +
                               "ZLT1117.kicad_mod -o out.lbr >/dev/null 2>e; c=$?; grep -v LINT e >&2; rm e; (exit $c)";
  struct Case {
    const char* label;
    std::string script;
    std::string err;
  };
  const Case cases[] = {
      // The library has a second hard link, so it is written through: its
      // old content stays all the same.
      {"file-size limit", "echo old >out.lbr; ln out.lbr kept.lbr; (ulimit -f 4; " + generate +
                              "); c=$?; cat kept.lbr >&2; (exit $c)",
       "ERROR: Cannot write out.lbr: File too large (os error 27)\nold\n"},
      {"report to a full device", "\"$0\" health >/dev/full",
       "ERROR: writing standard output: No space left on device (os error 28)\n"},
      {"endless input", "\"$0\" lint /dev/zero",
       "ERROR: Cannot read /dev/zero: not a regular file or a pipe\n"
       "Hint: Check the path exists. Use `ls` to verify.\n"},
      {"input past 2 GiB", "truncate -s 2049M big.lbr; \"$0\" lint big.lbr",
       "ERROR: Cannot read big.lbr: larger than 2 GiB, the most an input may be\n"
       "Hint: Check the path exists. Use `ls` to verify.\n"},
#ifndef __SANITIZE_ADDRESS__  // the sanitizer reserves more address space than the limit
      {"out of memory", "truncate -s 600M big.kicad_sym; ulimit -v 400000; \"$0\" import-kicad --sym big.kicad_sym "
                        "--fp big.kicad_sym",
       "ERROR: out of memory\n"},
#endif
  };
  for (const auto& c : cases) {
    TempDir dir;
    SpawnOptions options;
    options.cwd = dir.path();
    options.timeout_ms = 60'000;
    auto run = run_process({"bash", "-c", c.script + "; echo $? >&2", ZELT_LBR_EXE}, options);
    ASSERT_TRUE(run) << c.label;
    EXPECT_EQ(run->err, c.err + "1\n") << c.label;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << c.label << ": " << entry.path();
    }
  }
}

}  // namespace
}  // namespace zelt::test
