#include "eagle/lbr_reader.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "base/number_parse.hpp"
#include "base/text.hpp"
#include "base/text_pattern.hpp"
#include "base/xml_escape.hpp"
#include "eagle/layer_table.hpp"
#include "eagle/match_scan.hpp"
#include "eagle/pin_tables.hpp"
#include "eagle/xml_tag.hpp"

namespace zelt::eagle {

namespace {

// EAGLE makes repeated pin names unique with "@" and a number ("GND@41");
// the mark is the "@" and every digit after it, at the end of the name.
std::string strip_dedup_mark(std::string_view name) {
  const std::size_t at = name.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == name.size()) return std::string(name);
  for (std::size_t i = at + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::string(name);
  }
  return std::string(name.substr(0, at));
}

// Entity decoding for names and pads, skipped for the usual plain text.
std::string unescaped(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  return xml_unescape(text);
}

// The wire ends of one symbol-layer wire, x1 y1 x2 y2; unparsable numbers
// are 0.
using WireEnds = std::array<double, 4>;

const TextPattern& wire_pattern() {
  static const TextPattern kWire(R"re(<wire\s[^>]*>)re");
  return kWire;
}

// The bounding box of the wires, folded in document order (fmin and fmax
// keep the first of two equal zeros, so the order shows in the sign of a
// zero) and ignoring NaN.
std::optional<LbrRect> body_from_wires(const std::vector<WireEnds>& wires) {
  if (wires.empty()) return std::nullopt;
  constexpr double kMax = std::numeric_limits<double>::max();
  double min_x = kMax, min_y = kMax, max_x = -kMax, max_y = -kMax;
  for (const auto& w : wires) {
    for (int end = 0; end < 2; ++end) {
      // fmin/fmax ignore a NaN operand, so a "NaN" coordinate cannot spoil the box.
      min_x = std::fmin(min_x, w[2 * end]);
      max_x = std::fmax(max_x, w[2 * end]);
      min_y = std::fmin(min_y, w[2 * end + 1]);
      max_y = std::fmax(max_y, w[2 * end + 1]);
    }
  }
  return LbrRect{min_x, max_y, max_x, min_y};
}

// Pin name to pad; the first connect for a pin gives its pad.
struct PadOfPin {
  std::unordered_map<std::string_view, std::string_view> pads;
};

// How a connect goes into the pad map, for the scan that finds them.
void collect(PadOfPin& into, std::pair<std::string_view, std::string_view>&& connect) {
  into.pads.try_emplace(connect.first, connect.second);
}
void collect_all(PadOfPin& into, PadOfPin&& from) {
  if (into.pads.empty()) {
    into = std::move(from);
    return;
  }
  for (const auto& [pin, pad] : from.pads) into.pads.try_emplace(pin, pad);
}

// A connect to several pads ("2 3": EAGLE ties them together) gives the
// pin its first.
std::string_view first_pad(std::string_view pads) {
  const std::size_t begin = pads.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return pads;
  const std::size_t end = pads.find_first_of(" \t\r\n", begin);
  return pads.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
}

// EAGLE's rotation words are "R90", "MR90", "SR90"...; a pin has only the
// plain form, and anything else reads as 0.
std::uint32_t rotation_degrees(std::string_view rot) {
  if (rot.size() < 2 || rot.front() != 'R') return 0;
  return parse_u32(rot.substr(1)).value_or(0);
}

// One pin start tag, read by its attributes with EAGLE's defaults for
// those left out; nothing for a pin without a name.
std::optional<LbrPin> read_pin(std::string_view tag, const PadOfPin& connects) {
  const std::string_view raw_name = tag_attribute_or(tag, "name", "");
  if (raw_name.empty()) return std::nullopt;
  LbrPin pin;
  // Names and pads come back as the user wrote them, not as the XML
  // escaping the writer applied ("R&amp;W" is the pin R&W).
  pin.name = unescaped(strip_dedup_mark(raw_name));
  auto pad = connects.pads.find(raw_name);
  pin.number = pad == connects.pads.end() ? "0" : unescaped(first_pad(pad->second));
  pin.electrical_type = std::string(kicad_electrical_type(tag_attribute_or(tag, "direction", "io")));
  pin.x = number_or(tag_attribute_or(tag, "x", ""), 0);
  pin.y = number_or(tag_attribute_or(tag, "y", ""), 0);
  pin.length = length_from_word(tag_attribute_or(tag, "length", "long"));
  pin.rotation = rotation_degrees(tag_attribute_or(tag, "rot", "R0"));
  return pin;
}

// The first symbol element with a name (its end looked for only once).
std::optional<ElementSpan> first_symbol(std::string_view text) {
  for (std::size_t from = 0;;) {
    auto tag = next_start_tag(text, "symbol", from);
    if (!tag) return std::nullopt;
    if (!tag_attribute_or(*tag, "name", "").empty()) return element_from(text, "symbol", *tag);
    from = static_cast<std::size_t>(tag->data() - text.data()) + tag->size();
  }
}

// Where a symbol's pins get their pads and prefix: the first device of the
// first device set with a gate that places the symbol, and that gate.
// Without such a device set, every connect of the text, whatever its gate,
// and the first device set's prefix.
struct ConnectSource {
  std::string_view text;
  std::string_view gate;
  std::string_view prefix_from;  // the device set's start tag
  bool any_gate = true;
};

ConnectSource connect_source(std::string_view text, std::string_view symbol_name) {
  for (std::size_t from = 0;;) {
    auto set = next_element(text, "deviceset", from);
    if (!set) {
      auto first = next_element(text, "deviceset", 0);
      return ConnectSource{text, {}, first ? first->start_tag : std::string_view(), true};
    }
    from = set->end;
    for (std::size_t g = 0;;) {
      auto gate = next_element(set->body, "gate", g);
      if (!gate) break;
      g = gate->end;
      if (tag_attribute(gate->start_tag, "symbol") != symbol_name) continue;
      ConnectSource source{set->body, tag_attribute_or(gate->start_tag, "name", ""), set->start_tag, false};
      if (auto device = next_element(set->body, "device", 0)) source.text = device->body;
      return source;
    }
  }
}

}  // namespace

std::size_t count_lbr_symbols(std::string_view text) {
  std::size_t count = 0;
  for (auto symbol = next_element(text, "symbol", 0); symbol; symbol = next_element(text, "symbol", symbol->end)) {
    ++count;
  }
  return count;
}

Result<LbrSymbol> lbr_to_symbol(std::string_view text) { return lbr_to_symbol(text, parallelism_for(text.size())); }

Result<LbrSymbol> lbr_to_symbol(std::string_view text, const Parallelism& split) {
  static const TextPattern kDescription(R"re(<description(?:\s[^>]*)?>([^<]*)</description>)re");
  static const TextPattern kConnect(R"re(<connect\s[^>]*>)re");
  static const TextPattern kPin(R"re(<pin\s[^>]*>)re");

  auto symbol_element = first_symbol(text);
  if (!symbol_element) return fail("Cannot find <symbol name=\"...\"> in .lbr");
  const std::string_view raw_name = *tag_attribute(symbol_element->start_tag, "name");

  LbrSymbol symbol;
  symbol.name = std::string(raw_name);
  if (auto m = first_match(kDescription, text)) symbol.description = xml_unescape((*m)[1]);
  const ConnectSource source = connect_source(text, raw_name);
  const std::string_view prefix = tag_attribute_or(source.prefix_from, "prefix", "");
  symbol.prefix = prefix.empty() ? "U" : std::string(prefix);
  // A library of several symbols gives its first: that symbol's wires and
  // pins, and the connects of the device that places it.
  text = symbol_element->body;

  // The symbol-layer wires and the connects, then the pins, whose pads the
  // connects give.
  const std::size_t pieces = std::max<std::size_t>(split.pieces, 1);
  MatchScan<WireEnds> wires(wire_pattern(), text, pieces, /*whole_match_only=*/true,
                            [](const Match& m) -> std::optional<WireEnds> {
                              const std::string_view tag = m[0];
                              if (tag_attribute(tag, "layer") != std::string_view("94")) return std::nullopt;
                              return WireEnds{number_or(tag_attribute_or(tag, "x1", ""), 0),
                                              number_or(tag_attribute_or(tag, "y1", ""), 0),
                                              number_or(tag_attribute_or(tag, "x2", ""), 0),
                                              number_or(tag_attribute_or(tag, "y2", ""), 0)};
                            });
  using Connect = std::pair<std::string_view, std::string_view>;
  MatchScan<Connect, PadOfPin> connects(kConnect, source.text, pieces, /*whole_match_only=*/true,
                                        [&](const Match& m) -> std::optional<Connect> {
                                          const std::string_view tag = m[0];
                                          if (!source.any_gate && tag_attribute(tag, "gate") != source.gate) {
                                            return std::nullopt;
                                          }
                                          auto pin = tag_attribute(tag, "pin");
                                          auto pad = tag_attribute(tag, "pad");
                                          if (!pin || !pad) return std::nullopt;
                                          return Connect{*pin, *pad};
                                        });
  std::vector<std::function<void()>> tasks;
  wires.add_tasks(tasks);
  connects.add_tasks(tasks);
  run_tasks(tasks, split.threads);
  symbol.body = body_from_wires(wires.results());
  const PadOfPin pads = connects.results();

  MatchScan<LbrPin> pins(kPin, text, pieces, /*whole_match_only=*/true,
                         [&](const Match& m) { return read_pin(m[0], pads); });
  tasks.clear();
  pins.add_tasks(tasks);
  run_tasks(tasks, split.threads);
  symbol.pins = pins.results();
  symbol.value = symbol.name;
  return symbol;
}

}  // namespace zelt::eagle
