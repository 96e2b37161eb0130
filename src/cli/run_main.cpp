#include "cli/run_main.hpp"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "base/terminal.hpp"
#include "cli/parse.hpp"
#include "cli/report.hpp"

namespace zelt::cli {

namespace {

int run_command(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  ParseOutcome outcome = parse_command_line(args, ColorChoice{color_enabled(1), color_enabled(2)});
  if (const auto* exit = std::get_if<UsageExit>(&outcome)) {
    if (!exit->out.empty()) write_stdout(exit->out);
    if (!exit->err.empty()) write_stderr(exit->err);
    return exit->code;
  }
  CommandResult<int> result = std::get<Command>(outcome)();
  if (!result) {
    print_failure(result.error());
    return 1;
  }
  return *result;
}

}  // namespace

int run_main(int argc, char** argv) {
  int code = 1;
  // Whatever escapes a command still ends in one ERROR: line and exit 1,
  // never in the runtime's abort. The out-of-memory line is a literal: there
  // may be no memory left to build a message in.
  try {
    code = run_command(argc, argv);
  } catch (const std::bad_alloc&) {
    write_stderr("ERROR: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    write_stderr(std::string("ERROR: internal error: ") + e.what() + "\n");
    return 1;
  } catch (...) {
    write_stderr("ERROR: internal error: unknown exception\n");
    return 1;
  }
  if (code != 1) {
    if (auto closed = close_stdout(); !closed) {
      print_error("writing standard output: " + closed.error().to_string());
      return 1;
    }
  }
  return code;
}

}  // namespace zelt::cli
