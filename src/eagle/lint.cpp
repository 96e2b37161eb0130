#include "eagle/lint.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/text.hpp"
#include "base/text_pattern.hpp"
#include "eagle/layer_table.hpp"
#include "eagle/match_scan.hpp"
#include "eagle/xml_tag.hpp"

namespace zelt::eagle {

namespace {

enum class Severity { Error, Warning };

bool blank(std::string_view text) { return trim_unicode(text).empty(); }

struct Finding {
  Severity severity;
  LintIssue issue;
};

using Findings = std::vector<Finding>;

Finding error(std::string_view code, std::string message) {
  return {Severity::Error, {std::string(code), std::move(message)}};
}

// ---- texts the document-wide rules look for -------------------------------

// Every text some rule tests the document for, searched once per piece.
enum Needle : std::size_t {
  kPackagesOpen,
  kPackagesClose,
  kSymbolsOpen,
  kSymbolsClose,
  kDevicesetsOpen,
  kDevicesetsClose,
  kPackagesPair,
  kPackagesEmpty,
  kConnectsEmpty,
  kConnectsPair,
  kUnnamedDevice,
  kPackageAttribute,
  kSymbolLayer,
  kNeedles
};

constexpr std::array<std::string_view, kNeedles> kNeedleTexts = {
    "<packages>",    "</packages>",         "<symbols>",         "</symbols>",
    "<devicesets>",  "</devicesets>",       "<packages></packages>", "<packages/>",
    "<connects/>",   "<connects></connects>", "<device name=\"\">", "package=",
    layer_attribute<kSymbolsLayer>,
};

// Which needles a document holds, and its balance of angle brackets.
struct DocumentFacts {
  std::array<std::atomic<bool>, kNeedles> found{};
  std::atomic<std::ptrdiff_t> balance{0};
  // A device that names a package and maps no pin to a pad (EAGLE leaves
  // out an empty <connects> element altogether).
  std::atomic<bool> device_without_connects{false};
  bool has(Needle n) const { return found[n].load(); }
};

// One piece's share: the needles starting inside it (they may end past it),
// and its brackets. A needle another piece has found already is not looked
// for again; the needles that open with "<" are all tried at each "<" in one
// walk, since a valid library holds none of some of them and each would
// otherwise take a walk of its own.
void scan_document_piece(std::string_view text, std::size_t begin, std::size_t end, DocumentFacts& facts) {
  std::array<bool, kNeedles> wanted{};
  bool any_tag = false;
  for (std::size_t n = 0; n < kNeedles; ++n) {
    if (facts.found[n].load(std::memory_order_relaxed)) continue;
    const std::string_view needle = kNeedleTexts[n];
    if (needle.front() == '<') {
      wanted[n] = any_tag = true;
      continue;
    }
    const std::string_view searched = text.substr(0, std::min(text.size(), end + needle.size() - 1));
    if (searched.find(needle, begin) != std::string_view::npos) facts.found[n].store(true, std::memory_order_relaxed);
  }
  for (std::size_t at = begin; any_tag && at < end; ++at) {
    at = text.find('<', at);
    if (at >= end) break;
    const std::string_view rest = text.substr(at);
    for (std::size_t n = 0; n < kNeedles; ++n) {
      const std::string_view needle = kNeedleTexts[n];
      if (!wanted[n] || rest.size() < 2 || rest[1] != needle[1]) continue;
      if (n == kPackagesPair || n == kConnectsPair) {
        // An empty section as EAGLE writes it: the two tags on two lines.
        const std::string_view close = n == kPackagesPair ? "</packages>" : "</connects>";
        if (!empty_pair_at(rest, 0, needle.substr(0, needle.size() - close.size()), close)) continue;
        wanted[n] = false;
        facts.found[n].store(true, std::memory_order_relaxed);
      } else if (rest.starts_with(needle)) {
        wanted[n] = false;
        facts.found[n].store(true, std::memory_order_relaxed);
      }
    }
  }
  // One pass for both counts: this runs over whole multi-megabyte libraries.
  std::ptrdiff_t balance = 0;
  for (std::size_t i = begin; i < end; ++i) balance += (text[i] == '<') - (text[i] == '>');
  facts.balance += balance;
}

// Rules that fire at most once, decided by the needles and the balance.
struct DocumentRule {
  std::string_view code;
  Severity severity;
  std::string_view message;
  bool (*fires)(const DocumentFacts& facts);
};

constexpr DocumentRule kSectionRules[] = {
    {"missing-packages", Severity::Error, "No <packages> section found",
     [](const DocumentFacts& f) { return !f.has(kPackagesOpen) || !f.has(kPackagesClose); }},
    {"missing-symbols", Severity::Error, "No <symbols> section found",
     [](const DocumentFacts& f) { return !f.has(kSymbolsOpen) || !f.has(kSymbolsClose); }},
    {"missing-devicesets", Severity::Error, "No <devicesets> section found",
     [](const DocumentFacts& f) { return !f.has(kDevicesetsOpen) || !f.has(kDevicesetsClose); }},
    {"empty-packages", Severity::Error, "Packages section is empty \u2014 Fusion will show 'No Components'",
     [](const DocumentFacts& f) { return f.has(kPackagesPair) || f.has(kPackagesEmpty); }},
    {"empty-connects", Severity::Error,
     "Device has no pin-to-pad connect mappings \u2014 Fusion cannot use this component",
     [](const DocumentFacts& f) {
       return f.has(kConnectsEmpty) || f.has(kConnectsPair) || f.device_without_connects.load();
     }},
    {"device-no-package", Severity::Error,
     "Device has no package attribute \u2014 Fusion needs a package to show the component",
     [](const DocumentFacts& f) { return f.has(kUnnamedDevice) && !f.has(kPackageAttribute); }},
};

constexpr DocumentRule kClosingRules[] = {
    {"malformed-xml", Severity::Error, "Unbalanced XML angle brackets",
     [](const DocumentFacts& f) { return f.balance.load() != 0; }},
    {"no-symbol-layer", Severity::Warning, "No elements on layer 94 (Symbols) \u2014 the symbol body may be invisible",
     [](const DocumentFacts& f) { return !f.has(kSymbolLayer); }},
};

void add_document_rules(Findings& out, const DocumentFacts& facts, const auto& rules) {
  for (const auto& rule : rules) {
    if (rule.fires(facts)) out.push_back({rule.severity, {std::string(rule.code), std::string(rule.message)}});
  }
}

// ---- symbols: empty and repeated pin names ----------------------------------

// What one symbol element says: its findings, and its pin names (sorted,
// each once, blank ones left out) for the connect rules.
struct SymbolFacts {
  std::string_view name;
  Findings findings;
  std::vector<std::string_view> pins;
};

const TextPattern& symbol_pattern() {
  // A self-closing symbol element ends at its tag, not at the next symbol's
  // end.
  static const TextPattern kSymbol(R"re((?s)<symbol\s[^>]*?(?:/>|>.*?</symbol>))re");
  return kSymbol;
}

// Empty pin names, then repeated pin names, of one symbol match.
SymbolFacts symbol_facts(const Match& symbol) {
  static const TextPattern kPin(R"re(<pin\s[^>]*>)re");
  constexpr std::string_view kClose = "</symbol>";
  std::string_view whole = symbol[0];
  const std::size_t tag_end = whole.find('>') + 1;
  SymbolFacts facts;
  facts.name = tag_attribute_or(whole.substr(0, tag_end), "name", "");
  std::string_view body =
      whole.ends_with(kClose) ? whole.substr(tag_end, whole.size() - tag_end - kClose.size()) : std::string_view();
  // Names with the order they came in; sorted, equal names stand together.
  thread_local std::vector<std::pair<std::string_view, std::size_t>> names;
  names.clear();
  MatchIterator pins(kPin, body, /*whole_match_only=*/true);
  while (auto pin = pins.next()) {
    std::string_view name = tag_attribute_or((*pin)[0], "name", "");
    if (blank(name)) {
      facts.findings.push_back(error("empty-pin-name", "Symbol '" + std::string(facts.name) +
                                                           "' has a <pin name=\"\"> \u2014 Fusion rejects empty pin "
                                                           "names (fall back to the pad number)"));
      continue;
    }
    names.emplace_back(name, names.size());
  }
  std::sort(names.begin(), names.end());
  // Repeated names in first-occurrence order, for a stable report.
  struct Repeat {
    std::size_t first;
    std::string_view name;
    std::size_t count;
  };
  std::vector<Repeat> repeats;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t j = i;
    while (j < names.size() && names[j].first == names[i].first) ++j;
    facts.pins.push_back(names[i].first);
    if (j - i > 1) repeats.push_back({names[i].second, names[i].first, j - i});
    i = j;
  }
  std::sort(repeats.begin(), repeats.end(), [](const Repeat& a, const Repeat& b) { return a.first < b.first; });
  for (const auto& repeat : repeats) {
    facts.findings.push_back(error("duplicate-pin-name",
                                   "Pin name '" + std::string(repeat.name) + "' appears " +
                                       std::to_string(repeat.count) + " times in symbol '" + std::string(facts.name) +
                                       "' \u2014 EAGLE requires unique pin names within a symbol (use @suffix)"));
  }
  return facts;
}

// Pin names by symbol name; a later symbol of the same name replaces an
// earlier one.
using SymbolPins = std::unordered_map<std::string_view, const std::vector<std::string_view>*>;

// ---- device sets: empty and unresolved connect pins -------------------------

const TextPattern& deviceset_pattern() {
  static const TextPattern kDeviceset(R"re((?s)<deviceset\b.*?</deviceset>)re");
  return kDeviceset;
}

// Pad names (of <smd> and <pad> elements alike) by package name; a later
// package of the same name replaces an earlier one.
using PadNames = std::unordered_set<std::string_view>;
using PackagePads = std::unordered_map<std::string_view, PadNames>;
using NamedPads = std::pair<std::string_view, PadNames>;

const TextPattern& package_pattern() {
  static const TextPattern kPackage(R"re((?s)<package\s[^>]*?(?:/>|>.*?</package>))re");
  return kPackage;
}

NamedPads package_pads(const Match& package) {
  static const TextPattern kPad(R"re(<(?:smd|pad)\s[^>]*>)re");
  const std::string_view whole = package[0];
  const std::size_t tag_end = whole.find('>') + 1;
  NamedPads out{tag_attribute_or(whole.substr(0, tag_end), "name", ""), {}};
  MatchIterator pads(kPad, whole.substr(tag_end), /*whole_match_only=*/true);
  while (auto pad = pads.next()) {
    if (auto name = tag_attribute((*pad)[0], "name")) out.second.insert(*name);
  }
  return out;
}

// What a device set adds: its connect-pin findings (rules 9 and 10) and
// its connect-pad warnings (rule 11), which are listed later.
struct DevicesetFindings {
  Findings pins;
  Findings pads;
  bool device_without_connects = false;  // rule 5
};

Finding missing_pad(std::string_view pad) {
  return Finding{Severity::Warning,
                 {"connect-pad-missing",
                  "Connect references pad '" + std::string(pad) + "' which doesn't exist in the package"}};
}

// Each connect of a device against the pads of the device's own package;
// a connect may tie several pads to one pin ("2 3").
void check_device_pads(std::string_view device_body, const PadNames& pads, Findings& out) {
  static const TextPattern kConnect(R"re(<connect\s[^>]*>)re");
  MatchIterator connects(kConnect, device_body, /*whole_match_only=*/true);
  while (auto connect = connects.next()) {
    std::string_view list = tag_attribute_or((*connect)[0], "pad", "");
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t begin = list.find_first_not_of(" \t\r\n", at);
      if (begin == std::string_view::npos) break;
      const std::size_t end = std::min(list.find_first_of(" \t\r\n", begin), list.size());
      const std::string_view pad = list.substr(begin, end - begin);
      if (!pads.contains(pad)) out.push_back(missing_pad(pad));
      at = end;
    }
  }
}

DevicesetFindings deviceset_findings(const Match& deviceset, const SymbolPins& symbol_pins,
                                     const PackagePads& package_pads) {
  static const TextPattern kGate(R"re(<gate\s[^>]*>)re");
  static const TextPattern kConnect(R"re(<connect\s[^>]*>)re");
  std::string_view body = deviceset[0];
  std::unordered_map<std::string_view, std::string_view> gates;
  MatchIterator gate_it(kGate, body, /*whole_match_only=*/true);
  while (auto gate = gate_it.next()) {
    gates[tag_attribute_or((*gate)[0], "name", "")] = tag_attribute_or((*gate)[0], "symbol", "");
  }

  DevicesetFindings findings;
  MatchIterator connects(kConnect, body, /*whole_match_only=*/true);
  while (auto connect = connects.next()) {
    std::string_view gate = tag_attribute_or((*connect)[0], "gate", "");
    std::string_view pin = tag_attribute_or((*connect)[0], "pin", "");
    if (blank(pin)) {
      findings.pins.push_back(error("empty-connect-pin",
                                    "A <connect> has pin=\"\" \u2014 Fusion rejects empty connect pins (map to the "
                                    "gate's pin name)"));
      continue;
    }
    // A gate or symbol this document does not define is not this rule's
    // business: there is nothing to compare the pin with.
    auto g = gates.find(gate);
    if (g == gates.end()) continue;
    auto s = symbol_pins.find(g->second);
    if (s == symbol_pins.end()) continue;
    if (std::binary_search(s->second->begin(), s->second->end(), pin)) continue;
    findings.pins.push_back(error("connect-pin-unresolved",
                                  "Connect pin '" + std::string(pin) + "' (gate '" + std::string(gate) +
                                      "') matches no <pin name> in symbol '" + std::string(g->second) +
                                      "' \u2014 Fusion cannot bind it"));
  }

  // A device set whose gates all place symbols without pins (a fiducial, a
  // logo, a mounting hole) has nothing to connect, package or not.
  const bool has_pins = gates.empty() || std::any_of(gates.begin(), gates.end(), [&](const auto& gate) {
                          auto pins = symbol_pins.find(gate.second);
                          return pins == symbol_pins.end() || !pins->second->empty();
                        });

  // The devices: a device that places a package needs connects, and its
  // connects name pads of that package. A package this document does not
  // hold leaves nothing to compare the pads with.
  for (auto device = next_element(body, "device", 0); device; device = next_element(body, "device", device->end)) {
    auto package = tag_attribute(device->start_tag, "package");
    if (!package || package->empty()) continue;
    if (has_pins && !next_element(device->body, "connect", 0)) {
      findings.device_without_connects = true;
    }
    auto pads = package_pads.find(*package);
    if (pads != package_pads.end()) check_device_pads(device->body, pads->second, findings.pads);
  }
  return findings;
}

}  // namespace

LintResult lint_lbr(std::string_view text) { return lint_lbr(text, parallelism_for(text.size())); }

LintResult lint_lbr(std::string_view text, const Parallelism& split) {
  const std::size_t pieces = std::max<std::size_t>(split.pieces, 1);

  // First round: the document-wide texts, the symbols and the packages' pads.
  DocumentFacts document;
  MatchScan<SymbolFacts> symbols(symbol_pattern(), text, pieces, /*whole_match_only=*/true, symbol_facts);
  MatchScan<NamedPads> packages(package_pattern(), text, pieces, /*whole_match_only=*/true,
                                [](const Match& m) { return std::optional(package_pads(m)); });
  std::vector<std::function<void()>> tasks;
  for (std::size_t i = 0; i < pieces; ++i) {
    tasks.emplace_back([&, i] {
      auto [begin, end] = piece_bounds(text.size(), pieces, i);
      scan_document_piece(text, begin, end, document);
    });
  }
  symbols.add_tasks(tasks);
  packages.add_tasks(tasks);
  run_tasks(tasks, split.threads);

  std::vector<SymbolFacts> symbol_facts_list = symbols.results();
  SymbolPins symbol_pins;
  for (const auto& facts : symbol_facts_list) symbol_pins[facts.name] = &facts.pins;
  std::vector<NamedPads> package_list = packages.results();
  PackagePads pads_by_package;
  for (auto& [name, pads] : package_list) pads_by_package[name] = std::move(pads);

  // Second round: the device sets, which need what the first round found.
  MatchScan<DevicesetFindings> devicesets(deviceset_pattern(), text, pieces, false, [&](const Match& m) {
    DevicesetFindings findings = deviceset_findings(m, symbol_pins, pads_by_package);
    if (findings.pins.empty() && findings.pads.empty() && !findings.device_without_connects) {
      return std::optional<DevicesetFindings>();
    }
    return std::optional(std::move(findings));
  });
  tasks.clear();
  devicesets.add_tasks(tasks);
  run_tasks(tasks, split.threads);
  std::vector<DevicesetFindings> deviceset_list = devicesets.results();
  for (const auto& group : deviceset_list) {
    if (group.device_without_connects) document.device_without_connects.store(true);
  }

  // The findings in the fixed rule order, as one walk would have made them.
  Findings ordered;
  add_document_rules(ordered, document, kSectionRules);  // rules 1-6
  for (auto& facts : symbol_facts_list) {                // rules 7-8
    for (auto& finding : facts.findings) ordered.push_back(std::move(finding));
  }
  for (auto& group : deviceset_list) {  // rules 9-10
    for (auto& finding : group.pins) ordered.push_back(std::move(finding));
  }
  for (auto& group : deviceset_list) {  // rule 11
    for (auto& finding : group.pads) ordered.push_back(std::move(finding));
  }
  add_document_rules(ordered, document, kClosingRules);  // rules 12-13

  LintResult result;
  for (auto& finding : ordered) {
    (finding.severity == Severity::Error ? result.errors : result.warnings).push_back(std::move(finding.issue));
  }
  result.passed = result.errors.empty();
  return result;
}

}  // namespace zelt::eagle
