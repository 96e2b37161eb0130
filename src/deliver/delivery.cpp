/*
 * Turns a loaded library into a temporary file and hands it to a desktop EDA program through
 * zelt-desktop, folding every outcome into one JSON reply. deliver_library checks the input,
 * prepares a per-process folder and a sanitised file stem, then picks a path by target. KiCad gets
 * a converted symbol, sent with send_files and installed with kicad_install_library. Fusion 360
 * gets the .lbr sent and then opened. Altium and OrCAD only get the file written and a needsBridge
 * reply. The desktop calls of one delivery share a single deadline through DesktopCalls, and
 * summarize_delivery lets the first failing call decide the reply.
 */
#include "deliver/delivery.hpp"

#include <unistd.h>

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/file_name.hpp"
#include "base/fs.hpp"
#include "base/json_text.hpp"
#include "base/private_folder.hpp"
#include "base/text.hpp"
#include "base/wiki_address.hpp"
#include "deliver/desktop_cli.hpp"
#include "eagle/lbr_reader.hpp"
#include "eagle/symbol_numbers.hpp"
#include "eagle/lbr_to_kicad_sym.hpp"

namespace zelt::deliver {

namespace {

using nlohmann::json;

// The bare failure shape, with no target or offline field, used for every failure that happens
// before any desktop call is made.
json failure(std::string text) { return {{"error", std::move(text)}, {"ok", false}}; }

// The temporary directory itself may not exist yet.
bool prepare_folder(const std::string& folder) {
  // Only the parent is created here; the last component is left to make_private_folder. A slash at
  // index 0, as in "/name", means the parent is the root, which is not created.
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0) create_directories(folder.substr(0, slash));
  return make_private_folder(folder);
}

// An explicit "bridgeConnected": false decides at once. Otherwise the whole reply, compacted and
// lowercased, is searched for the four phrases, keys included, so {"status":"Request TIMEOUT"}
// counts as offline.
bool reports_offline(const json& reply) {
  if (reply.is_object()) {
    const auto connected = reply.find("bridgeConnected");
    if (connected != reply.end() && connected->is_boolean() && !connected->get<bool>()) return true;
  }
  const std::string text = ascii_lowercase(compact_json(reply));
  for (std::string_view word : {"not connected", "no client", "offline", "timeout"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

// A reply that says "ok": false is a failed call even without offline words;
// its own error or message text says why.
std::optional<std::string> reported_failure(const json& reply) {
  // Only an object whose "ok" is a boolean false counts; a missing "ok", a non-boolean one or true
  // all give nullopt.
  if (!reply.is_object()) return std::nullopt;
  const auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean() || ok->get<bool>()) return std::nullopt;
  // "error" is tried before "message" and empty strings are skipped, so
  // {"ok":false,"error":"","message":"busy"} yields "busy".
  for (const char* key : {"error", "message"}) {
    const auto text = reply.find(key);
    if (text != reply.end() && text->is_string() && !text->get_ref<const std::string&>().empty()) {
      return text->get<std::string>();
    }
  }
  return "zelt-desktop reported a failure: " + compact_json(reply);
}

// Failure text from run_desktop_cli that could not start the program reads "zelt-desktop
// unreachable: ...", so that case is flagged offline here.
json error_reply(std::string_view label, const std::string& text) {
  return {{"error", text},
          {"offline", text.find("unreachable") != std::string::npos},
          {"ok", false},
          {"target", label}};
}

// The zelt-desktop calls of one delivery share its time limit: a hanging
// desktop holds the server for the limit once, not once per call.
class DesktopCalls {
 public:
  // The deadline is fixed at construction and each run gets only what is left of it. limit_ is
  // passed along so a timeout message names the whole delivery's limit. With 120000 ms and a first
  // call that takes 100 s, the second call gets about 20000 ms and still reports "120 s". Past the
  // deadline the remainder is zero or negative, and run_desktop_cli fails without starting the
  // program.
  explicit DesktopCalls(std::chrono::milliseconds limit)
      : limit_(limit), deadline_(std::chrono::steady_clock::now() + limit) {}
  Result<json> run(std::string_view command, const json& args) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    return run_desktop_cli(command, args, left, limit_);
  }

 private:
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point deadline_;
};

// Conversion and the pin-number check both run before anything is written, so a bad .lbr never
// leaves a file. A folder that failed to prepare is reported as a failed write.
json deliver_to_kicad(const std::string& folder, bool folder_ok, const std::string& stem,
                      std::string_view library_name, std::string_view lbr, std::chrono::milliseconds timeout) {
  auto symbol = eagle::lbr_to_symbol(lbr);
  if (!symbol) return failure("could not convert .lbr for KiCad: " + symbol.error().to_string());
  if (auto numbers = eagle::check_symbol_numbers(*symbol); !numbers) {
    return failure("could not convert .lbr for KiCad: " + numbers.error().to_string());
  }
  const std::string path = join_path(folder, stem + ".kicad_sym");
  if (!folder_ok || !write_file(path, eagle::write_kicad_sym_from_lbr(*symbol))) {
    return failure("could not write temp symbol");
  }
  const DesktopCalls desktop(timeout);
  std::vector<Result<json>> results;
  // Both calls always run, each with the local temporary path; summarize_delivery reports the
  // first one that failed.
  results.push_back(desktop.run(
      "send_files", {{"destinationFolder", "symbols"}, {"filePaths", json::array({path})}, {"targetApp", "kicad"}}));
  results.push_back(desktop.run(
      "kicad_install_library", {{"libraryName", library_name}, {"libraryPath", path}, {"libraryType", "symbol"}}));
  return summarize_delivery("KiCad", "symbol", results);
}

json deliver_to_fusion(const std::string& path, std::chrono::milliseconds timeout) {
  const DesktopCalls desktop(timeout);
  std::vector<Result<json>> results;
  results.push_back(desktop.run(
      "send_files", {{"destinationFolder", "fusion"}, {"filePaths", json::array({path})}, {"targetApp", "fusion360"}}));
  // Open the copy on the desktop when the bridge says where it went.
  std::string open_path = path;
  // If send_files succeeded and its reply has "destinationPaths": ["/home/u/x.lbr"], that copy is
  // opened; otherwise the local temporary path is opened.
  if (results.front()) {
    const json& sent = *results.front();
    if (sent.is_object()) {
      const auto paths = sent.find("destinationPaths");
      if (paths != sent.end() && paths->is_array() && !paths->empty() && paths->front().is_string()) {
        open_path = paths->front().get<std::string>();
      }
    }
  }
  results.push_back(desktop.run("fusion_open_lbr", {{"filePath", open_path}}));
  return summarize_delivery("Fusion 360", "library (.lbr)", results);
}

// Not a delivery error: "ok" is false but "needsBridge" is true, and the reply still carries the
// written file's path and a link under kWikiBase.
json needs_bridge(std::string_view label, const std::string& path) {
  const std::string name(label);
  return {{"contribute", std::string(kWikiBase) + "/zelt/zelt-desktop"},
          {"file", path},
          {"message", "Your EAGLE .lbr for " + name + " is built and saved \u2014 but the " + name +
                          " \u2194 Zelt Desktop bridge isn't built yet. Want " + name +
                          " connectivity in the Zelt ecosystem? Be the one to build the bridge and contribute it "
                          "on the wiki."},
          {"needsBridge", true},
          {"ok", false},
          {"target", label}};
}

}  // namespace

// After safe_file_name, each space and control byte becomes "_" while bytes of 0x80 and above are
// kept, so UTF-8 names survive. Only the first character is checked afterwards: a safe_file_name
// result of "-a b" becomes "-a_b" in the loop and then "_a_b".
std::string delivery_stem(std::string_view library_name) {
  std::string stem = safe_file_name(library_name);
  for (char& c : stem) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || byte < 0x20 || byte == 0x7f) c = '_';
  }
  if (stem.empty()) return "library";
  if (stem[0] == '-' || stem[0] == '.') stem[0] = '_';
  return stem;
}

std::string delivery_folder() {
  // The process id keeps concurrent processes apart, and one process reuses this folder for every
  // delivery.
  return join_path(temporary_directory(), "zelt-lbr-deliver-" + std::to_string(::getpid()));
}

json deliver_library(std::string_view target, std::string_view library_name, std::string_view lbr,
                     std::chrono::milliseconds desktop_timeout) {
  // An empty library is rejected before any folder is touched.
  if (lbr.empty()) return failure("no library loaded");
  const std::string folder = delivery_folder();
  // A folder that cannot be made (or is not ours) fails the write below.
  const bool folder_ok = prepare_folder(folder);
  const std::string stem = delivery_stem(library_name);
  // KiCad is handled first because it writes a converted .kicad_sym instead of the raw .lbr.
  if (target == "kicad") return deliver_to_kicad(folder, folder_ok, stem, library_name, lbr, desktop_timeout);
  std::string_view label;
  if (target == "fusion360" || target == "fusion") label = "Fusion 360";
  else if (target == "altium") label = "Altium";
  else if (target == "orcad") label = "OrCAD";
  else return failure("unknown target " + std::string(target));
  // Every non-KiCad target writes the raw .lbr, including the targets that can only answer
  // needsBridge.
  const std::string path = join_path(folder, stem + ".lbr");
  if (!folder_ok || !write_file(path, lbr)) return failure("could not write temp .lbr");
  if (label == "Fusion 360") return deliver_to_fusion(path, desktop_timeout);
  return needs_bridge(label, path);
}

// For each result in order, three tests run: a call that could not run, then an offline reply,
// then "ok": false. The first hit ends the loop, so with [success,
// {"bridgeConnected":false,"ok":false}] the reply is the offline one, not an error. An empty list
// reports success.
json summarize_delivery(std::string_view label, std::string_view item, const std::vector<Result<json>>& results) {
  for (const auto& result : results) {
    if (!result) return error_reply(label, result.error().to_string());
    if (reports_offline(*result)) {
      const std::string name(label);
      return {{"message", "File generated, but Zelt Desktop isn't connected to " + name +
                              ". Open Zelt Desktop on your laptop and try again."},
              {"offline", true},
              {"ok", false},
              {"target", label}};
    }
    if (auto failed = reported_failure(*result)) return error_reply(label, *failed);
  }
  return {{"message", "Delivered " + std::string(item) + " to " + std::string(label) + "."},
          {"ok", true},
          {"target", label}};
}

}  // namespace zelt::deliver
