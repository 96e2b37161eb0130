/*
 * Prints the completion script for the chosen shell on standard output, generated from the shared
 * completion model.
 */
#include "base/fs.hpp"
#include "cli/cli_definition.hpp"
#include "cli/completions/completion_model.hpp"
#include "cli/handlers.hpp"
#include "cli/report.hpp"

#include <cerrno>

namespace zelt::cli {

CommandResult<int> run_completions(const CompletionsArgs& args) {
  const CompletionCommand root = completion_model();
  std::string script;
  // The switch has one case per Shell enumerator, so script is filled for each value the parser
  // accepts.
  switch (args.shell) {
    case Shell::Bash: script = bash_completion(root); break;
    case Shell::Elvish: script = elvish_completion(root); break;
    case Shell::Fish: script = fish_completion(root); break;
    case Shell::PowerShell: script = powershell_completion(root); break;
    case Shell::Zsh: script = zsh_completion(root); break;
  }
  // A failed write becomes an Error carrying the OS text for the current errno; success exits with
  // 0.
  if (!write_stdout(script)) return Error("failed to write completion file: " + os_error_text(errno));
  return 0;
}

}  // namespace zelt::cli
