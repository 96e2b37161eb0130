/*
 * Checks an EAGLE .lbr with the same lint as `lint`, but prints only a pass line or the errors,
 * with no warnings or JSON. The exit code is 0 on pass and 2 on failure.
 */
#include <string>

#include "base/fs.hpp"
#include "base/mapped_file.hpp"
#include "cli/handlers.hpp"
#include "cli/library_inputs.hpp"
#include "cli/report.hpp"
#include "eagle/lint.hpp"

namespace zelt::cli {

CommandResult<int> run_validate(const ValidateArgs& args) {
  auto text = read_lbr_text(args.path);
  if (!text) return std::move(text).error();
  const eagle::LintResult result = eagle::lint_lbr(*text);
  if (result.passed) {
    print_ok(args.path + " is a valid EAGLE .lbr with complete deviceset");
    return 0;
  }
  print_fail(args.path + " has " + std::to_string(result.errors.size()) + " error(s)");
  for (const auto& issue : result.errors) write_stderr("  [" + issue.code + "] " + issue.message + "\n");
  return 2;
}

}  // namespace zelt::cli
