#include "eagle/lbr_package.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "base/number_format.hpp"
#include "base/number_parse.hpp"
#include "base/text_pattern.hpp"
#include "base/xml_escape.hpp"
#include "eagle/arc_from_three_points.hpp"
#include "eagle/layer_table.hpp"
#include "eagle/sexpr_blocks.hpp"
#include "part/pad_layers.hpp"

namespace zelt::eagle {

namespace {

// One pad collected from the footprint.
struct ModPad {
  std::optional<double> drill;
  std::string name;
  std::string kicad_shape;  // "circle", "rect", "oval", "roundrect", ...
  double x = 0, y = 0;      // KiCad orientation (y down)
  double rotation = 0;
  double width = 0, height = 0;
  double corner_ratio = 0.25;  // a roundrect's corner radius over its short side
  bool smd = false;
  // The pad as the part record sees it on a board: hole, slot, layers.
  part::Pad board;
};

struct Box {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();
  bool empty = true;

  void include(double x, double y) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
    empty = false;
  }
};

std::string f4(double v) { return format_fixed(v, 4); }
std::string f3(double v) { return format_fixed(v, 3); }

// ---- what a board needs beyond the copper: holes, slots, paste and mask ----

// The pad's hole, slot and layer names, kept as the part record keeps them so
// the layer rules are the record's own. A slot (drill oval w h) drills its
// width; its outline goes on the milling layer.
void read_board_fields(std::string_view block, std::string_view type, ModPad& pad) {
  static const TextPattern kOval(R"re(\(drill\s+oval\s+([\d.]+)(?:\s+([\d.]+))?)re");
  static const TextPattern kLayers(R"re(\(layers((?:\s+(?:"[^"]*"|[^ \t\n\v\f\r()"]+))*)\s*\))re");
  static const TextPattern kName(R"re("([^"]*)"|([^ \t\n\v\f\r"]+))re");
  part::Pad& board = pad.board;
  if (type == "thru_hole" || type == "np_thru_hole") {
    if (auto oval = first_match(kOval, block)) {
      const double w = number_or((*oval)[1], 0);
      const double h = oval->has(2) ? number_or((*oval)[2], w) : w;
      board.drill_mm = w;
      if (h != w) board.drill_h_mm = h;
      if (w > 0 && h > 0) pad.drill = std::min(w, h);
    } else {
      board.drill_mm = pad.drill.value_or(0);
    }
    if (type == "np_thru_hole" && board.drill_mm > 0) board.plated = false;
  }
  if (auto layers = first_match(kLayers, block)) {
    std::vector<std::string> names;
    MatchIterator it(kName, (*layers)[1]);
    while (auto m = it.next()) names.emplace_back(m->has(1) ? (*m)[1] : (*m)[2]);
    part::set_pad_layers(board, std::move(names));
  }
}

// EAGLE's angle spelling: "90", "12.5".
std::string degrees(double v) {
  std::string text = format_fixed(v, 1);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

// Solder-side pads sit on Bottom; what the pad keeps closed says cream="no"
// (no paste) and stop="no" (no mask opening).
bool smd_on_back(const ModPad& pad) {
  const part::PadLayers layers = part::pad_layers(pad.board);
  return !layers.front.copper && layers.back.copper;
}

std::string board_attributes(const ModPad& pad) {
  const part::PadLayers layers = part::pad_layers(pad.board);
  if (!pad.smd) return layers.front.mask || layers.back.mask ? "" : " stop=\"no\"";
  const part::PadSide& side = smd_on_back(pad) ? layers.back : layers.front;
  std::string out;
  if (!side.mask) out += " stop=\"no\"";
  if (!side.paste) out += " cream=\"no\"";
  return out;
}

// A slot's outline on Milling (46): two straight sides and two half turns
// around the hole's centre, along the pad's turn.
void append_slot_outline(std::string& out, const ModPad& pad) {
  const double w = part::hole_w(pad.board), h = part::hole_h(pad.board);
  if (!(w > 0) || !(h > 0) || w == h) return;
  const double turn = (pad.rotation + (h > w ? 90.0 : 0.0)) * std::numbers::pi / 180.0;
  const double r = std::min(w, h) / 2, a = std::max(w, h) / 2 - r;
  const LbrPoint c{pad.x, -pad.y};
  const LbrPoint u{std::cos(turn), std::sin(turn)}, n{-u.y, u.x};
  const auto at = [&](double along, double across) {
    return LbrPoint{c.x + along * u.x + across * n.x, c.y + along * u.y + across * n.y};
  };
  const LbrPoint p[] = {at(a, r), at(-a, r), at(-a, -r), at(a, -r)};
  for (int i = 0; i < 4; ++i) {
    const LbrPoint from = p[i], to = p[(i + 1) % 4];
    out += "  <wire x1=\"" + f4(from.x) + "\" y1=\"" + f4(from.y) + "\" x2=\"" + f4(to.x) + "\" y2=\"" + f4(to.y) +
           "\" width=\"0\" layer=\"46\"" + (i % 2 == 1 ? " curve=\"180\"" : "") + "/>\n";
  }
}

// A window in the paste or mask without copper, filled on tCream/bCream or
// tStop/bStop.
void append_window(std::string& out, const ModPad& pad) {
  const part::PadLayers layers = part::pad_layers(pad.board);
  for (const auto& [opens, layer] : {std::pair{layers.front.paste, 31}, std::pair{layers.back.paste, 32},
                                     std::pair{layers.front.mask, 29}, std::pair{layers.back.mask, 30}}) {
    if (!opens) continue;
    if (pad.kicad_shape == "circle") {
      out += "  <circle x=\"" + f4(pad.x) + "\" y=\"" + f4(-pad.y) + "\" radius=\"" + f4(pad.width / 2) +
             "\" width=\"0\" layer=\"" + std::to_string(layer) + "\"/>\n";
      continue;
    }
    out += "  <rectangle x1=\"" + f4(pad.x - pad.width / 2) + "\" y1=\"" + f4(-pad.y - pad.height / 2) + "\" x2=\"" +
           f4(pad.x + pad.width / 2) + "\" y2=\"" + f4(-pad.y + pad.height / 2) + "\" layer=\"" + std::to_string(layer) +
           "\"";
    double turned = std::fmod(pad.rotation, 360.0);
    if (turned < 0) turned += 360.0;
    if (turned != 0) out += " rot=\"R" + degrees(turned) + "\"";
    out += "/>\n";
  }
}

std::optional<ModPad> read_pad_fields(std::string_view block);

// Bare holes as EAGLE holes, windows without copper as filled shapes, and
// the milling outline of every slot.
void append_board_items(std::string& out, std::string_view footprint_text) {
  for (auto block : sexpr_blocks(footprint_text, "pad")) {
    auto pad = read_pad_fields(block);
    if (!pad) continue;
    if (part::is_bare_hole(pad->board)) {
      out += "  <hole x=\"" + f4(pad->x) + "\" y=\"" + f4(-pad->y) + "\" drill=\"" +
             f4(std::min(part::hole_w(pad->board), part::hole_h(pad->board))) + "\"/>\n";
    } else if (part::is_aperture(pad->board)) {
      append_window(out, *pad);
    }
    if (part::has_hole(pad->board)) append_slot_outline(out, *pad);
  }
}

std::optional<ModPad> read_pad_fields(std::string_view block) {
  static const TextPattern kHead(R"re(^\(pad\s+(?:"([^"]*)"|(\S+))\s+(\S+)\s+(\S+))re");
  static const TextPattern kAt(R"re(\(at\s+(-?[\d.]+)\s+(-?[\d.]+)(?:\s+(-?[\d.]+))?\s*\))re");
  static const TextPattern kSize(R"re(\(size\s+(-?[\d.]+)\s+(-?[\d.]+)\s*\))re");
  static const TextPattern kDrill(R"re(\(drill\s+(-?[\d.]+))re");
  auto head = first_match(kHead, block);
  auto at = first_match(kAt, block);
  auto size = first_match(kSize, block);
  if (!head || !at || !size) return std::nullopt;
  ModPad pad;
  pad.name = std::string(head->has(1) ? (*head)[1] : (*head)[2]);
  pad.smd = (*head)[3] == "smd";
  pad.kicad_shape = std::string((*head)[4]);
  pad.x = number_or((*at)[1], 0);
  pad.y = number_or((*at)[2], 0);
  pad.rotation = at->has(3) ? number_or((*at)[3], 0) : 0;
  pad.width = number_or((*size)[1], 0);
  pad.height = number_or((*size)[2], 0);
  if (auto drill = first_match(kDrill, block)) {
    if (auto value = parse_double((*drill)[1])) pad.drill = *value;
  }
  if (pad.kicad_shape == "roundrect") {
    static const TextPattern kRatio(R"re(\(roundrect_rratio\s+(-?[\d.]+)\s*\))re");
    if (auto ratio = first_match(kRatio, block)) pad.corner_ratio = number_or((*ratio)[1], pad.corner_ratio);
  }
  read_board_fields(block, (*head)[3], pad);
  return pad;
}

// The pads that become package pads: named ones with copper. Bare holes and
// windows without copper are drawn by append_board_items instead.
std::optional<ModPad> read_pad(std::string_view block) {
  auto pad = read_pad_fields(block);
  if (!pad || pad->name.empty()) return std::nullopt;  // mounting holes carry no name
  if (part::is_bare_hole(pad->board) || part::is_aperture(pad->board)) return std::nullopt;
  return pad;
}

// A through-hole pad as EAGLE draws it. EAGLE's pads are a circle, a square
// or an octagon of one diameter, or a "long" pad: a stadium `diameter` high
// and twice as wide along x. How much wider is a design rule of the board
// (psElongationLong, 100 % unless changed), not a property of the pad, and
// KiCad's importer reads it the same way. So an oval becomes the largest
// long pad that fits inside it (exact at 2:1), or the circle of its short
// side where that circle covers more; and as EAGLE has no rectangular
// through-hole pad, a rectangle becomes the square of its short side and a
// rounded rectangle the circle of it. Every pad stays within the copper
// KiCad draws, so no pad reaches a neighbour it did not reach.
struct ThroughHoleShape {
  std::string_view shape;
  double diameter = 0;
  double extra_rotation = 0;  // degrees: a tall oval is a long pad turned
};

ThroughHoleShape through_hole_shape(const ModPad& pad, double drill) {
  const double shorter = std::min(pad.width, pad.height);
  const double longer = std::max(pad.width, pad.height);
  if (pad.kicad_shape == "rect") return {"square", shorter, 0};
  if (pad.kicad_shape == "roundrect") return {"round", shorter, 0};
  if (pad.kicad_shape != "oval") return {"round", pad.width, 0};  // a circle, or a shape EAGLE has nothing like
  // A long pad of diameter d covers d^2 (1 + pi/4), the circle of the short
  // side s covers s^2 pi/4.
  const double diameter = std::min(shorter, longer / 2);
  constexpr double kQuarterPi = 0.78539816339744831;
  if (diameter > drill && diameter * diameter * (1 + kQuarterPi) > shorter * shorter * kQuarterPi) {
    return {"long", diameter, pad.height > pad.width ? 90.0 : 0.0};
  }
  return {"round", shorter, 0};
}

// EAGLE's `roundness` of an SMD pad: the corner radius in percent of half
// the short side, so 100 is a round or oval pad and a KiCad rounded
// rectangle's corner ratio (radius over short side) doubles; 0, a sharp
// rectangle, is EAGLE's default and left out.
std::optional<int> smd_roundness(const ModPad& pad) {
  if (pad.kicad_shape == "circle" || pad.kicad_shape == "oval") return 100;
  if (pad.kicad_shape != "roundrect") return std::nullopt;
  const double percent = std::clamp(std::round(pad.corner_ratio * 200), 0.0, 100.0);
  if (!(percent > 0)) return std::nullopt;
  return static_cast<int>(percent);
}

// Whole degrees, halves away from zero, into 0..359; only the quarter turns
// EAGLE's R attribute is written for.
std::string_view pad_rotation_attribute(double rotation) {
  double turned = std::fmod(std::round(rotation), 360.0);
  if (turned < 0) turned += 360.0;
  if (turned == 90.0) return " rot=\"R90\"";
  if (turned == 180.0) return " rot=\"R180\"";
  if (turned == 270.0) return " rot=\"R270\"";
  return {};
}

void append_pad(std::string& out, const ModPad& pad) {
  double rotation = pad.rotation;
  if (pad.smd) {
    out += "  <smd name=\"";
    append_xml_escaped(out, pad.name);
    out += "\" x=\"" + f4(pad.x) + "\" y=\"" + f4(-pad.y) + "\" dx=\"" + f4(pad.width) + "\" dy=\"" + f4(pad.height) +
           "\" " + std::string(smd_on_back(pad) ? layer_attribute<kBottomLayer> : layer_attribute<kTopLayer>);
    if (auto roundness = smd_roundness(pad)) out += " roundness=\"" + std::to_string(*roundness) + "\"";
  } else {
    double drill = pad.drill.value_or(0.6 * std::min(pad.width, pad.height));
    const ThroughHoleShape shape = through_hole_shape(pad, drill);
    out += "  <pad name=\"";
    append_xml_escaped(out, pad.name);
    out += "\" x=\"" + f4(pad.x) + "\" y=\"" + f4(-pad.y) + "\" drill=\"" + f4(drill) + "\" diameter=\"" +
           f4(shape.diameter) + "\" shape=\"" + std::string(shape.shape) + "\"";
    rotation += shape.extra_rotation;
  }
  out += pad_rotation_attribute(rotation);
  out += board_attributes(pad);
  out += "/>\n";
}

std::optional<std::string_view> block_layer(std::string_view block) {
  static const TextPattern kLayer(R"re(\(layer\s+"([^"]+)"\))re");
  if (auto m = first_match(kLayer, block)) return (*m)[1];
  return std::nullopt;
}

// Bounding box of the start/end points of the fp_line blocks on one layer.
Box line_box(const std::vector<std::string_view>& lines, std::string_view layer) {
  static const TextPattern kEndpoint(R"re(\((?:start|end)\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  Box box;
  for (auto block : lines) {
    if (block_layer(block) != layer) continue;
    MatchIterator it(kEndpoint, block);
    while (auto m = it.next()) box.include(number_or((*m)[1], 0), number_or((*m)[2], 0));
  }
  return box;
}

Box outline_box(const std::vector<std::string_view>& lines, const std::vector<ModPad>& pads) {
  Box box = line_box(lines, "F.CrtYd");
  if (!box.empty) return box;
  box = line_box(lines, "F.Fab");
  if (!box.empty) return box;
  // Full width and height on each side: a generous frame around the pads.
  for (const auto& pad : pads) {
    box.include(pad.x - pad.width, pad.y - pad.height);
    box.include(pad.x + pad.width, pad.y + pad.height);
  }
  return box;
}

// A point of a graphic block with y already mirrored into EAGLE's y-up space.
std::optional<LbrPoint> block_point(const TextPattern& pattern, std::string_view block) {
  auto m = first_match(pattern, block);
  if (!m) return std::nullopt;
  return LbrPoint{number_or((*m)[1], 0), -number_or((*m)[2], 0)};
}

void append_wire(std::string& out, LbrPoint a, LbrPoint b, std::string_view width, int layer) {
  out += "  <wire x1=\"" + f4(a.x) + "\" y1=\"" + f4(a.y) + "\" x2=\"" + f4(b.x) + "\" y2=\"" + f4(b.y) +
         "\" width=\"";
  out += width;
  out += "\" layer=\"" + std::to_string(layer) + "\"/>\n";
}

struct GraphicBlock {
  int layer;
  std::string width;  // already formatted
  std::string_view block;
};

// The blocks drawn on a mapped layer, with their layer and line width.
std::vector<GraphicBlock> drawn_blocks(const std::vector<std::string_view>& blocks) {
  static const TextPattern kWidth(R"re(\(width\s+(-?[\d.]+)\))re");
  std::vector<GraphicBlock> drawn;
  for (auto block : blocks) {
    auto layer_name = block_layer(block);
    if (!layer_name) continue;
    auto layer = eagle_layer_for_kicad(*layer_name);
    if (!layer) continue;
    double width = 0.127;
    if (auto m = first_match(kWidth, block)) width = number_or((*m)[1], 0.127);
    drawn.push_back({*layer, f4(width), block});
  }
  return drawn;
}

// A footprint polygon (pin-1 marks, filled shapes): a filled EAGLE polygon
// when KiCad fills it, else its closed outline. Arc segments inside are
// skipped like the reader skips them.
void append_footprint_polygon(std::string& out, const GraphicBlock& g) {
  static const TextPattern kXy(R"re(\(xy\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  static const TextPattern kFilled(R"re(\(fill\s+(?:solid|yes)\s*\))re");
  std::vector<LbrPoint> points;
  MatchIterator it(kXy, g.block);
  while (auto m = it.next()) points.push_back({number_or((*m)[1], 0), -number_or((*m)[2], 0)});
  if (points.size() < 3) return;
  if (first_match(kFilled, g.block)) {
    out += "  <polygon width=\"" + g.width + "\" layer=\"" + std::to_string(g.layer) + "\">\n";
    for (const auto& p : points) out += "   <vertex x=\"" + f4(p.x) + "\" y=\"" + f4(p.y) + "\"/>\n";
    out += "  </polygon>\n";
    return;
  }
  for (std::size_t i = 0; i < points.size(); ++i)
    append_wire(out, points[i], points[(i + 1) % points.size()], g.width, g.layer);
}

std::string footprint_graphics(std::string_view text, const std::vector<std::string_view>& lines) {
  static const TextPattern kCenter(R"re(\(center\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  static const TextPattern kStart(R"re(\(start\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  static const TextPattern kMid(R"re(\(mid\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  static const TextPattern kEnd(R"re(\(end\s+(-?[\d.]+)\s+(-?[\d.]+)\))re");
  std::string out;

  for (const auto& g : drawn_blocks(sexpr_blocks(text, "fp_circle"))) {
    auto c = block_point(kCenter, g.block);
    auto e = block_point(kEnd, g.block);
    if (!c || !e) continue;
    double radius = std::sqrt((e->x - c->x) * (e->x - c->x) + (e->y - c->y) * (e->y - c->y));
    out += "  <circle x=\"" + f4(c->x) + "\" y=\"" + f4(c->y) + "\" radius=\"" + f4(radius) + "\" width=\"" +
           g.width + "\" layer=\"" + std::to_string(g.layer) + "\"/>\n";
  }
  for (const auto& g : drawn_blocks(sexpr_blocks(text, "fp_rect"))) {
    auto s = block_point(kStart, g.block);
    auto e = block_point(kEnd, g.block);
    if (!s || !e) continue;
    const LbrPoint corners[] = {{s->x, s->y}, {e->x, s->y}, {e->x, e->y}, {s->x, e->y}, {s->x, s->y}};
    for (int i = 0; i < 4; ++i) append_wire(out, corners[i], corners[i + 1], g.width, g.layer);
  }
  for (const auto& g : drawn_blocks(lines)) {
    auto s = block_point(kStart, g.block);
    auto e = block_point(kEnd, g.block);
    if (s && e) append_wire(out, *s, *e, g.width, g.layer);
  }
  for (const auto& g : drawn_blocks(sexpr_blocks(text, "fp_arc"))) {
    auto s = block_point(kStart, g.block);
    auto m = block_point(kMid, g.block);
    auto e = block_point(kEnd, g.block);
    if (!s || !m || !e) continue;
    auto points = arc_from_three_points(*s, *m, *e);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) append_wire(out, points[i], points[i + 1], g.width, g.layer);
  }
  for (const auto& g : drawn_blocks(sexpr_blocks(text, "fp_poly"))) append_footprint_polygon(out, g);
  return out;
}

void append_name_value(std::string& out, double name_y, double value_y) {
  out += "  <text x=\"0\" y=\"" + f3(name_y) + "\" size=\"1.27\" " + std::string(layer_attribute<kTNamesLayer>) +
         " align=\"bottom-center\">&gt;NAME</text>\n";
  out += "  <text x=\"0\" y=\"" + f3(value_y) + "\" size=\"1.27\" " + std::string(layer_attribute<kTValuesLayer>) +
         " align=\"top-center\">&gt;VALUE</text>\n";
}

void append_footprint_package(std::string& out, const LbrSymbol& symbol, std::string_view text,
                              const std::vector<ModPad>& pads) {
  out += "  <description>";
  append_xml_escaped(out, symbol.name);
  out += "</description>\n";
  for (const auto& pad : pads) append_pad(out, pad);
  append_board_items(out, text);

  const auto lines = sexpr_blocks(text, "fp_line");
  const Box box = outline_box(lines, pads);
  const std::string graphics = footprint_graphics(text, lines);
  if (!graphics.empty()) {
    out += graphics;
  } else {
    const LbrPoint corners[] = {{box.min_x, -box.max_y},
                                {box.max_x, -box.max_y},
                                {box.max_x, -box.min_y},
                                {box.min_x, -box.min_y},
                                {box.min_x, -box.max_y}};
    for (int i = 0; i < 4; ++i) append_wire(out, corners[i], corners[i + 1], "0.127", 21);
  }

  double top = -box.min_y;
  double bottom = -box.max_y;
  for (const auto& pad : pads) {
    double half = std::max(pad.width, pad.height) / 2;
    top = std::max(top, -pad.y + half);
    bottom = std::min(bottom, -pad.y - half);
  }
  append_name_value(out, top + 0.6, bottom - 0.6);
}

void append_placeholder_package(std::string& out, const LbrSymbol& symbol) {
  out += "  <description>";
  append_xml_escaped(out, symbol.name);
  out += " placeholder footprint</description>\n";
  const std::size_t count = symbol.pins.size();
  const std::size_t rows = (count + 1) / 2;
  const double n = static_cast<double>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool left = i < rows;
    const double r = static_cast<double>(left ? i : i - rows);
    const double x = left ? -n / 8 : n / 8;
    const double y = (static_cast<double>(rows) * 0.5 - r) * 0.5;
    out += "  <smd name=\"";
    append_xml_escaped(out, symbol.pins[i].number);
    out += "\" x=\"" + f3(x) + "\" y=\"" + f3(y) + "\" dx=\"0.50\" dy=\"0.50\" " +
           std::string(layer_attribute<kTopLayer>) + "/>\n";
  }
  const double hx = (n / 4 + 1) / 2;
  const double hy = (static_cast<double>(rows) / 2 + 1) / 2;
  const LbrPoint corners[] = {{-hx, hy}, {hx, hy}, {hx, -hy}, {-hx, -hy}, {-hx, hy}};
  for (int i = 0; i < 4; ++i) {
    out += "  <wire x1=\"" + f3(corners[i].x) + "\" y1=\"" + f3(corners[i].y) + "\" x2=\"" + f3(corners[i + 1].x) +
           "\" y2=\"" + f3(corners[i + 1].y) + "\" width=\"0.127\" " + std::string(layer_attribute<kTPlaceLayer>) +
           "/>\n";
  }
  append_name_value(out, hy + 0.5, -hy - 0.5);
}

std::vector<ModPad> read_pads(std::string_view footprint_text) {
  std::vector<ModPad> pads;
  for (auto block : sexpr_blocks(footprint_text, "pad")) {
    if (auto pad = read_pad(block)) pads.push_back(std::move(*pad));
  }
  return pads;
}

}  // namespace

std::size_t footprint_pad_count(std::string_view footprint_text) { return read_pads(footprint_text).size(); }

void append_package_body(std::string& out, const LbrSymbol& symbol, std::optional<std::string_view> footprint_text) {
  std::vector<ModPad> pads;
  if (footprint_text) pads = read_pads(*footprint_text);
  if (pads.empty()) {
    append_placeholder_package(out, symbol);
  } else {
    append_footprint_package(out, symbol, *footprint_text, pads);
  }
}

}  // namespace zelt::eagle
