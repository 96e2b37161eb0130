/*
 * Reads a symbol record (LbrSymbol) out of KiCad symbol text by matching patterns on the raw text,
 * or builds one from a footprint's pads. symbol_from_kicad_sym cuts the text to its first symbol
 * and takes the name. It then reads either the whole text as one drawing or, when unit blocks
 * exist, each normal-style unit, placing those units side by side; properties are read last.
 * read_drawing is the shared step that appends pins, body, graphics and texts, and the first
 * rectangle it meets becomes the body unless one was already read. symbol_from_footprint_pads lays
 * distinct pad names out as two pin columns on a 2.54 mm pitch.
 */
#include "eagle/kicad_symbol_source.hpp"

#include <cmath>
#include <iterator>
#include <map>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "base/saturating_cast.hpp"
#include "base/text_pattern.hpp"
#include "base/units.hpp"
#include "eagle/sexpr_blocks.hpp"
#include "kicad/kicad_format.hpp"
#include "kicad/symbol_library.hpp"
#include "kicad/symbol_units.hpp"
#include "part/unit_placement.hpp"

namespace zelt::eagle {

namespace {

// Fallback handed to number_or for a pin length that does not read as a number, and the fixed
// length of synthesised pins.
constexpr double kDefaultPinLength = 2.54;
constexpr double kPitch = 2.54;
// Synthesised pins sit at x = ±12.7 mm (five pitches) and the synthesised body edges at ±7.62 mm
// (three pitches), both on the 2.54 mm grid.
constexpr double kSynthPinX = 12.7;
constexpr double kSynthBodyX = 7.62;

// Whole degrees, halves away from zero, saturated into the u32 range.
std::uint32_t rotation_degrees(std::string_view text) {
  return saturating_cast<std::uint32_t>(std::round(number_or(text, 0)));
}

std::vector<LbrPin> read_pins(std::string_view text) {
  // The first word after "pin" is kept as the electrical type and the second word is dropped.
  // "(length" must follow the "(at x y angle)" group directly. Name and number may come later,
  // across lines, e.g. (pin input line (at -7.62 2.54 0) (length 2.54) (name "A") (number "1")).
  static const TextPattern kPin(
      R"re((?s)\(pin\s+([\w-]+)\s+[\w-]+\s+\(at\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\)\s+\(length\s+([-\d.]+)\).*?\(name\s+"([^"]*)".*?\(number\s+"([^"]*)")re");
  std::vector<LbrPin> pins;
  MatchIterator it(kPin, text);
  while (auto m = it.next()) {
    LbrPin pin;
    pin.electrical_type = std::string((*m)[1]);
    pin.x = number_or((*m)[2], 0);
    pin.y = number_or((*m)[3], 0);
    pin.rotation = rotation_degrees((*m)[4]);
    pin.length = number_or((*m)[5], kDefaultPinLength);
    pin.name = std::string((*m)[6]);
    pin.number = std::string((*m)[7]);
    pins.push_back(std::move(pin));
  }
  return pins;
}

// Only the first rectangle whose start is followed directly by its end is taken, as x1 y1 from
// start and x2 y2 from end.
std::optional<LbrRect> read_body(std::string_view text) {
  static const TextPattern kRect(
      R"re(\(rectangle\s+\(start\s+([-\d.]+)\s+([-\d.]+)\)\s+\(end\s+([-\d.]+)\s+([-\d.]+)\))re");
  auto m = first_match(kRect, text);
  if (!m) return std::nullopt;
  return LbrRect{number_or((*m)[1], 0), number_or((*m)[2], 0), number_or((*m)[3], 0), number_or((*m)[4], 0)};
}

// Points are kept in text order; a polyline with fewer than two points draws no segment and is
// dropped.
void read_polylines(std::string_view text, std::vector<LbrGraphic>& graphics) {
  static const TextPattern kXy(R"re(\(xy\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  for (auto block : sexpr_blocks(text, "polyline")) {
    LbrPolyline line;
    MatchIterator it(kXy, block);
    while (auto m = it.next()) line.points.push_back({number_or((*m)[1], 0), number_or((*m)[2], 0)});
    if (line.points.size() >= 2) graphics.emplace_back(std::move(line));
  }
}

// An arc block missing any of start, mid or end is skipped; the three-point form is kept as it is,
// not turned into centre and angles.
void read_arcs(std::string_view text, std::vector<LbrGraphic>& graphics) {
  static const TextPattern kArc(
      R"re((?s)\(start\s+(-?[\d.]+)\s+(-?[\d.]+)\).*?\(mid\s+(-?[\d.]+)\s+(-?[\d.]+)\).*?\(end\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  for (auto block : sexpr_blocks(text, "arc")) {
    auto m = first_match(kArc, block);
    if (!m) continue;
    auto v = [&](int i) { return number_or((*m)[i], 0); };
    graphics.emplace_back(LbrArc{{v(1), v(2)}, {v(3), v(4)}, {v(5), v(6)}});
  }
}

// Every rectangle from the one numbered `first` on as a closed outline:
// from 1 when the first rectangle of the text is the body, from 0 when the
// body came from text read before.
void read_rectangles(std::string_view text, std::vector<LbrGraphic>& graphics, std::size_t first = 1) {
  static const TextPattern kCorners(
      R"re((?s)\(start\s+(-?[\d.]+)\s+(-?[\d.]+)\).*?\(end\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  const auto blocks = sexpr_blocks(text, "rectangle");
  for (std::size_t i = first; i < blocks.size(); ++i) {
    auto m = first_match(kCorners, blocks[i]);
    if (!m) continue;
    const double x1 = number_or((*m)[1], 0), y1 = number_or((*m)[2], 0);
    const double x2 = number_or((*m)[3], 0), y2 = number_or((*m)[4], 0);
    // Start (0,0) and end (2,1) give the closed path (0,0) (2,0) (2,1) (0,1) (0,0).
    graphics.emplace_back(LbrPolyline{{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}});
  }
}

void read_circles(std::string_view text, std::vector<LbrGraphic>& graphics) {
  static const TextPattern kCenter(R"re(\(center\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  static const TextPattern kRadius(R"re(\(radius\s+(-?[\d.]+)\))re");
  // A circle block without both a centre and a radius is skipped.
  for (auto block : sexpr_blocks(text, "circle")) {
    auto center = first_match(kCenter, block);
    auto radius = first_match(kRadius, block);
    if (!center || !radius) continue;
    graphics.emplace_back(
        LbrCircle{{number_or((*center)[1], 0), number_or((*center)[2], 0)}, number_or((*radius)[1], 0)});
  }
}

std::vector<LbrText> read_texts(std::string_view text) {
  // Only texts with non-empty content followed by an "(at x y" are read; the angle and effects are
  // not kept.
  static const TextPattern kText(R"re(\(text "([^"]+)"\s+\(at\s+([-\d.]+)\s+([-\d.]+))re");
  std::vector<LbrText> texts;
  MatchIterator it(kText, text);
  while (auto m = it.next()) {
    texts.push_back({std::string((*m)[1]), number_or((*m)[2], 0), number_or((*m)[3], 0)});
  }
  return texts;
}

// A property's value as KiCad reads it: up to the first quote that no
// backslash escapes, then unescaped, so 2\"x1\" reads 2"x1".
std::string property(const TextPattern& pattern, std::string_view text) {
  // A property that is missing gives an empty string.
  auto m = first_match(pattern, text);
  return m ? kicad::kicad_unescape((*m)[1]) : std::string();
}

// Pins, body, drawing items and texts of a stretch of symbol text, added to
// `into`; the body is the first rectangle.
void read_drawing(std::string_view text, LbrSymbol& into) {
  auto pins = read_pins(text);
  into.pins.insert(into.pins.end(), std::make_move_iterator(pins.begin()), std::make_move_iterator(pins.end()));
  // had_body is taken before the body is read. When the body came from earlier text, every
  // rectangle here is an outline (first 0); otherwise the first rectangle became the body and
  // outlines start at 1.
  const bool had_body = into.body.has_value();
  if (!had_body) into.body = read_body(text);
  read_polylines(text, into.graphics);
  read_arcs(text, into.graphics);
  read_rectangles(text, into.graphics, had_body ? 0 : 1);
  read_circles(text, into.graphics);
  auto texts = read_texts(text);
  into.texts.insert(into.texts.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
}

// The points of a drawing item, by the fields it has, with how far the item
// reaches around each (a circle's radius).
template <class Graphic, class F>
void for_each_point(Graphic& graphic, F&& f) {
  // The kind of item is chosen by which members it has: points for a polyline, mid for an arc,
  // center for a circle. A circle of radius 1.27 at x 5 reports reach 1.27, spanning 3.73 to 6.27.
  // The static_assert makes a new variant kind without these members fail to compile.
  std::visit(
      [&f](auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (requires { item.points; }) {
          for (auto& p : item.points) f(p, 0.0);
        } else if constexpr (requires { item.mid; }) {
          f(item.start, 0.0);
          f(item.mid, 0.0);
          f(item.end, 0.0);
        } else if constexpr (requires { item.center; }) {
          f(item.center, std::abs(item.radius));
        } else {
          static_assert(sizeof(T) == 0, "a drawing item kind without points to place");
        }
      },
      graphic);
}

// Which items of a symbol one unit's reading added: counts before and after.
struct UnitItems {
  int unit = 0;
  std::size_t pins_from = 0, pins_to = 0;
  std::size_t graphics_from = 0, graphics_to = 0;
  std::size_t texts_from = 0, texts_to = 0;
  bool body = false;
};

// The units of a symbol drawn as several, read in text order and laid side
// by side by the rule every reader follows; the alternate body style is not
// read. Returns how many units hold something.
std::size_t read_units(const std::vector<kicad::UnitBlock>& blocks, LbrSymbol& symbol) {
  std::vector<UnitItems> read;
  for (const kicad::UnitBlock& block : blocks) {
    // Blocks outside the normal body style are skipped whole, so their pins and drawing never
    // reach the symbol.
    if (!part::in_normal_style(block.place)) continue;
    UnitItems items{block.place.unit, symbol.pins.size(), 0, symbol.graphics.size(), 0, symbol.texts.size(), 0,
                    false};
    const bool had_body = symbol.body.has_value();
    read_drawing(block.text, symbol);
    items.pins_to = symbol.pins.size();
    items.graphics_to = symbol.graphics.size();
    items.texts_to = symbol.texts.size();
    items.body = !had_body && symbol.body;
    read.push_back(items);
  }

  // The spans in mils, units in the order of their numbers; unit 0 stays.
  std::map<int, part::UnitSpan> spans;
  const auto include = [](part::UnitSpan& span, double mm) { span.include(mm / kMmPerMil); };
  for (const UnitItems& items : read) {
    if (items.unit <= 0) continue;
    part::UnitSpan& span = spans[items.unit];
    for (std::size_t i = items.pins_from; i < items.pins_to; ++i) {
      const LbrPin& pin = symbol.pins[i];
      include(span, pin.x);
      // A pin spans its base and its far end: x 10.16 with length 2.54 at rotation 180 gives cos =
      // -1 and reaches 7.62.
      include(span, pin.x + pin.length * std::cos(pin.rotation * kRadiansPerDegree));
    }
    for (std::size_t i = items.graphics_from; i < items.graphics_to; ++i) {
      for_each_point(symbol.graphics[i], [&](const LbrPoint& p, double reach) {
        include(span, p.x - reach);
        include(span, p.x + reach);
      });
    }
    for (std::size_t i = items.texts_from; i < items.texts_to; ++i) include(span, symbol.texts[i].x);
    if (items.body) {
      include(span, symbol.body->x1);
      include(span, symbol.body->x2);
    }
  }
  std::vector<part::UnitSpan> ordered;
  for (const auto& [unit, span] : spans) ordered.push_back(span);
  std::size_t drawn = 0;
  // Only units that drew something count; with one or none, nothing is moved and that count is
  // returned.
  for (const part::UnitSpan& span : ordered) drawn += span.empty() ? 0 : 1;
  if (drawn <= 1) return drawn;

  // One offset in mils per span, in the same order as ordered; the loop below walks the map in
  // that same order, so steps[next] belongs to that unit. It is then turned back into mm.
  const std::vector<double> steps = part::side_by_side_offsets(ordered);
  std::map<int, double> offsets;
  std::size_t next = 0;
  for (const auto& [unit, span] : spans) offsets[unit] = steps[next++] * kMmPerMil;
  for (const UnitItems& items : read) {
    if (items.unit <= 0) continue;
    // Every block of the same unit gets the same shift, because offsets is keyed by unit number.
    const double dx = offsets[items.unit];
    for (std::size_t i = items.pins_from; i < items.pins_to; ++i) symbol.pins[i].x += dx;
    for (std::size_t i = items.graphics_from; i < items.graphics_to; ++i) {
      for_each_point(symbol.graphics[i], [dx](LbrPoint& p, double) { p.x += dx; });
    }
    for (std::size_t i = items.texts_from; i < items.texts_to; ++i) symbol.texts[i].x += dx;
    if (items.body) {
      symbol.body->x1 += dx;
      symbol.body->x2 += dx;
    }
  }
  return drawn;
}

}  // namespace

Result<LbrSymbol> symbol_from_kicad_sym(std::string_view text, const std::optional<std::string>& name,
                                        std::size_t* units) {
  static const TextPattern kName(R"re(\(symbol "([^"]+)")re");
  static const TextPattern kReference(R"re(\(property\s+"Reference"\s+"((?:[^"\\]|\\(?s:.))*)")re");
  static const TextPattern kValue(R"re(\(property\s+"Value"\s+"((?:[^"\\]|\\(?s:.))*)")re");
  static const TextPattern kFootprint(R"re(\(property\s+"Footprint"\s+"((?:[^"\\]|\\(?s:.))*)")re");
  static const TextPattern kDescription(R"re(\(property\s+"Description"\s+"((?:[^"\\]|\\(?s:.))*)")re");

  // One part per file: pins, drawing and properties of the first symbol
  // only, never a blend of every symbol in a library.
  text = kicad::first_kicad_symbol(text).text;
  LbrSymbol symbol;
  // A given name overrides the text; otherwise the first (symbol "...") header names the symbol.
  if (name) {
    symbol.name = *name;
  } else if (auto m = first_match(kName, text)) {
    symbol.name = std::string((*m)[1]);
  } else {
    return fail("Cannot find symbol name in .kicad_sym");
  }
  const auto blocks = kicad::kicad_unit_blocks(text);
  // A symbol with units or body styles goes through read_units. Otherwise the whole cut text is
  // one drawing, and units is 1 as soon as there is a pin, a drawing item or a body; texts alone
  // give 0.
  if (kicad::has_units_or_styles(blocks)) {
    const std::size_t placed = read_units(blocks, symbol);
    if (units) *units = placed;
  } else {
    read_drawing(text, symbol);
    if (units) *units = symbol.pins.empty() && symbol.graphics.empty() && !symbol.body ? 0 : 1;
  }
  // Properties are read from the whole first symbol, so one set covers every unit.
  symbol.prefix = property(kReference, text);
  symbol.value = property(kValue, text);
  symbol.footprint = property(kFootprint, text);
  symbol.description = property(kDescription, text);
  return symbol;
}

LbrSymbol symbol_from_footprint_pads(std::string_view footprint_text, const std::optional<std::string>& name) {
  static const TextPattern kFootprintName(R"re(\(footprint\s+"([^"]+)")re");
  // A pad name is either quoted or a bare word. An empty quoted name is skipped, and repeated
  // names, such as several pads numbered "1", give one pin at their first appearance.
  static const TextPattern kPadName(R"re(\(pad\s+(?:"([^"]*)"|(\S+)))re");

  LbrSymbol symbol;
  if (name) {
    symbol.name = *name;
  } else if (auto m = first_match(kFootprintName, footprint_text)) {
    symbol.name = std::string((*m)[1]);
  } else {
    symbol.name = "FOOTPRINT";
  }

  std::vector<std::string> pads;
  std::unordered_set<std::string> seen;
  MatchIterator it(kPadName, footprint_text);
  while (auto m = it.next()) {
    std::string pad(m->has(1) ? (*m)[1] : (*m)[2]);
    if (pad.empty() || !seen.insert(pad).second) continue;
    pads.push_back(std::move(pad));
  }

  // rows is half the pad count rounded up, and at least 1. For 5 pads, rows is 3 and top_row is 1.
  // Pads 0 to 2 go on the left at y 2.54, 0 and -2.54; pads 3 and 4 go on the right at y 2.54 and
  // 0.
  const std::size_t rows = pads.empty() ? 1 : (pads.size() + 1) / 2;
  const double rows_f = static_cast<double>(rows);
  // Half the rows in whole rows, so every pin lands on the 2.54 mm grid that
  // schematic nets snap to (one row puts both pins at y 0).
  const double top_row = static_cast<double>(rows / 2);
  for (std::size_t i = 0; i < pads.size(); ++i) {
    const bool left = i < rows;
    const double r = static_cast<double>(left ? i : i - rows);
    LbrPin pin;
    pin.name = pads[i];
    pin.number = pads[i];
    pin.electrical_type = "passive";
    pin.x = left ? -kSynthPinX : kSynthPinX;
    pin.y = (top_row - r) * kPitch;
    // Left pins point right (0°) and right pins point left (180°), both towards the body.
    pin.rotation = left ? 0 : 180;
    pin.length = kDefaultPinLength;
    symbol.pins.push_back(std::move(pin));
  }
  // One pitch of margin over the rows: 3 rows give a height of 10.16, so the body runs from y 5.08
  // to -5.08. With no pads the body is 5.08 high and has no pins.
  const double height = rows_f * kPitch + kPitch;
  symbol.body = LbrRect{-kSynthBodyX, height / 2, kSynthBodyX, -height / 2};
  symbol.prefix = "U";
  symbol.value = symbol.name;
  symbol.footprint = symbol.name;
  symbol.description = symbol.name + " (symbol synthesized from footprint pads)";
  return symbol;
}

}  // namespace zelt::eagle
