/*
 * Builds the tree that the shell completion generators walk, from subcommand_specs(). The root
 * gets help and version flags. Each subcommand gets a help flag plus its table arguments, split
 * into options and positionals. A synthetic help subcommand comes last, with every other
 * subcommand's name as its choices.
 */
#include "cli/completions/completion_model.hpp"

#include <string_view>
#include <utility>

#include "cli/cli_definition.hpp"

namespace zelt::cli {

namespace {

// A flag takes no value, so value_name stays empty and is_path stays false.
CompletionArg flag(std::string short_name, std::string long_name, std::string_view help) {
  return CompletionArg{{std::move(short_name)}, {std::move(long_name)}, "", std::string(help), false, {}};
}

CompletionArg to_arg(const ArgSpec& spec) {
  CompletionArg arg;
  if (!spec.positional) {
    // A short_name of 0 means the argument has none; a positional gets no names at all, only help
    // and a value name.
    if (spec.short_name != 0) arg.shorts.emplace_back(1, spec.short_name);
    arg.longs.emplace_back(spec.long_name);
  }
  arg.help = std::string(spec.help);
  arg.value_name = std::string(spec.value_name);
  arg.is_path = spec.type == ValueType::Path;
  // Shell-typed values complete to the supported shell names.
  if (spec.type == ValueType::Shell) arg.choices = shell_names();
  return arg;
}

}  // namespace

CompletionCommand completion_model() {
  CompletionCommand root;
  root.name = std::string(kProgramName);
  root.about = std::string(kAbout);
  root.options = {flag("h", "help", kHelpFlagHelp), flag("V", "version", kVersionFlagHelp)};
  for (const SubcommandSpec& spec : subcommand_specs()) {
    CompletionCommand sub;
    sub.name = std::string(spec.name);
    sub.about = std::string(spec.about);
    sub.options.push_back(flag("h", "help", kHelpFlagHelp));
    for (const ArgSpec& arg : spec.args) (arg.positional ? sub.positionals : sub.options).push_back(to_arg(arg));
    root.subcommands.push_back(std::move(sub));
  }
  // `help` takes the name of another subcommand.
  CompletionCommand help;
  help.name = "help";
  help.about = std::string(kHelpCommandAbout);
  help.options.push_back(flag("h", "help", kHelpFlagHelp));
  CompletionArg command;
  command.value_name = std::string(kHelpCommandValueName);
  command.help = std::string(kHelpCommandArgHelp);
  // The names are collected before help is appended, so help does not list itself.
  for (const CompletionCommand& other : root.subcommands) command.choices.push_back(other.name);
  help.positionals.push_back(std::move(command));
  root.subcommands.push_back(std::move(help));
  return root;
}

std::string single_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // For example, don't becomes 'don''t'.
    if (c == '\'') out += "''";
    else out += c == '\n' ? ' ' : c;
  }
  return out + "'";
}

}  // namespace zelt::cli
