#include "altium/schlib_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <climits>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "altium/pin_fractions.hpp"
#include "altium/pin_record.hpp"
#include "altium/record_properties.hpp"
#include "altium/schlib_record_kinds.hpp"
#include "altium/text_record.hpp"
#include "base/number_parse.hpp"
#include "base/text.hpp"
#include "part/default_parameters.hpp"
#include "part/unit_placement.hpp"

namespace zelt::altium {

namespace {

// LineWidth in mils: 10 when absent or not a number.
double line_width(std::string_view record) {
  const auto text = record_property(record, "LineWidth");
  const auto value = text ? parse_double(*text) : std::nullopt;
  return value ? finite_or_zero(*value * 10.0) : 10.0;
}

// A plain-degree angle, `fallback` when absent or not a number.
double angle(std::string_view record, std::string_view key, double fallback) {
  const auto text = record_property(record, key);
  const auto value = text ? parse_double(*text) : std::nullopt;
  return value ? finite_or_zero(*value) : fallback;
}

// The raw texts of one polyline point's keys, as `record_property` would
// find them: the first occurrence of each wins.
struct PointKeys {
  std::optional<std::string_view> x, x_frac, y, y_frac;
};

// The points of a polyline record, in one pass over its pairs. The count
// is bounded by a quarter of the record's length (every point written
// takes a "|X{i}=" of at least four bytes), so a hostile LocationCount
// cannot ask for memory the record does not back. A coordinate the record
// leaves out reads as 0: Altium omits keys whose value is zero.
std::vector<part::Point> polyline_points(std::string_view record, std::uint64_t count) {
  const std::uint64_t n = std::min<std::uint64_t>(count, record.size() / 4);
  std::map<std::uint64_t, PointKeys> keys;
  std::size_t begin = 0;
  while (begin < record.size()) {
    std::size_t end = record.find('|', begin);
    if (end == std::string_view::npos) end = record.size();
    const std::string_view pair = record.substr(begin, end - begin);
    begin = end + 1;
    const char axis = pair.empty() ? '\0' : ascii_lower(pair[0]);
    if (pair.size() < 3 || (axis != 'x' && axis != 'y') || pair[1] < '1' || pair[1] > '9') continue;
    std::size_t i = 1;
    std::uint64_t index = 0;
    while (i < pair.size() && pair[i] >= '0' && pair[i] <= '9') {
      index = index > UINT64_MAX / 10 - 1 ? UINT64_MAX : index * 10 + static_cast<std::uint64_t>(pair[i] - '0');
      ++i;
    }
    if (index > n) continue;
    const std::string_view rest = pair.substr(i);
    constexpr std::string_view kFrac = "_frac=";
    const bool frac = rest.size() >= kFrac.size() && ascii_iequals(rest.substr(0, kFrac.size()), kFrac);
    if (!frac && !rest.starts_with("=")) continue;
    PointKeys& point = keys[index];
    auto& slot = axis == 'x' ? (frac ? point.x_frac : point.x) : (frac ? point.y_frac : point.y);
    if (!slot) slot = rest.substr(frac ? kFrac.size() : 1);
  }
  std::vector<part::Point> points(static_cast<std::size_t>(n), part::Point{0.0, 0.0});
  const auto number = [](std::optional<std::string_view> text) {
    return text ? parse_double(*text).value_or(0.0) : 0.0;
  };
  for (const auto& [index, point] : keys) {
    points[index - 1] = {finite_or_zero(number(point.x) * 10.0 + number(point.x_frac) / 10000.0),
                         finite_or_zero(number(point.y) * 10.0 + number(point.y_frac) / 10000.0)};
  }
  return points;
}

constexpr double kPi = 3.14159265358979323846;

// The point at `degrees` on the ellipse of radii rx and ry about (cx, cy).
part::Point ellipse_point(double cx, double cy, double rx, double ry, double degrees) {
  const double t = degrees * kPi / 180.0;
  return {cx + rx * std::cos(t), cy + ry * std::sin(t)};
}

// An ellipse's outline from `start` to `end` degrees (counter-clockwise),
// one point every 5 degrees at most: close enough to draw for any size a
// symbol has.
std::vector<part::Point> ellipse_points(double cx, double cy, double rx, double ry, double start, double end) {
  double sweep = std::fmod(end - start, 360.0);
  // Angles far apart (each finite) can differ by more than a double holds.
  if (!std::isfinite(sweep)) {
    sweep = 360.0;
  } else if (sweep <= 0.0) {
    sweep += 360.0;
  }
  const int steps = std::max(2, static_cast<int>(std::ceil(sweep / 5.0)));
  std::vector<part::Point> points;
  points.reserve(static_cast<std::size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) points.push_back(ellipse_point(cx, cy, rx, ry, start + sweep * i / steps));
  return points;
}

// A bezier's points: the first, then per cubic segment (three more control
// points) eight points along it. Fewer than four points are drawn straight.
std::vector<part::Point> bezier_points(const std::vector<part::Point>& control) {
  if (control.size() < 4) return control;
  constexpr int kSteps = 8;
  std::vector<part::Point> points{control.front()};
  points.reserve(1 + (control.size() - 1) / 3 * kSteps);
  for (std::size_t i = 0; i + 3 < control.size(); i += 3) {
    const auto& p0 = control[i];
    const auto& p1 = control[i + 1];
    const auto& p2 = control[i + 2];
    const auto& p3 = control[i + 3];
    for (int step = 1; step <= kSteps; ++step) {
      const double t = static_cast<double>(step) / kSteps, u = 1.0 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      points.push_back({a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]});
    }
  }
  return points;
}

// How a closed shape is filled: not at all unless IsSolid; with the
// outline's own colour when its area colour is the same (arrow heads),
// else with the body's background (Altium's pale fill).
std::optional<std::string> solid_fill(std::string_view record) {
  if (!record_flag(record, "IsSolid")) return std::nullopt;
  const auto colour = record_property(record, "Color"), area = record_property(record, "AreaColor");
  return std::string(colour && area && *colour == *area ? "outline" : "background");
}

// What a component's records say beyond the symbol itself, gathered while
// they are read.
struct ReadState {
  std::string comment;
  std::string description;
  bool footprint_current = false;  // the linked model is the one marked current
  std::size_t pins = 0, names_hidden = 0, numbers_hidden = 0;
};

void apply_text_record(std::string_view record, part::Symbol& symbol, ReadState& state) {
  const auto kind = record_property(record, "RECORD");
  if (!kind) return;
  const auto coord = [record](std::string_view key) { return record_property_f64(record, key); };
  const auto points = [record] {
    const auto count = record_property(record, "LocationCount");
    // An unsigned decimal with an optional '+'; anything else, including a
    // number beyond 64 bits, counts 0.
    return polyline_points(record, count ? parse_u64(*count).value_or(0) : 0);
  };
  auto& graphics = symbol.graphics;
  if (*kind == sch_record::kComponent) {
    if (auto name = record_text(record, "LibReference")) symbol.name = std::move(*name);
    if (auto description = record_text(record, "ComponentDescription")) state.description = std::move(*description);
  } else if (*kind == sch_record::kRectangle || *kind == sch_record::kRoundRectangle) {
    graphics.emplace_back(part::GraphicRect{coord("Location.X"), coord("Location.Y"), coord("Corner.X"),
                                            coord("Corner.Y"), line_width(record), record_flag(record, "IsSolid")});
  } else if (*kind == sch_record::kLine) {
    graphics.emplace_back(part::GraphicPolyline{
        {{coord("Location.X"), coord("Location.Y")}, {coord("Corner.X"), coord("Corner.Y")}}, line_width(record)});
  } else if (*kind == sch_record::kEllipse || *kind == sch_record::kEllipticalArc) {
    // An ellipse is a whole one; an elliptical arc runs between its angles.
    // Equal radii make a circle or an arc of one; others are drawn along
    // the outline.
    const double cx = coord("Location.X"), cy = coord("Location.Y"), rx = coord("Radius");
    const double ry = record_property(record, "SecondaryRadius") ? coord("SecondaryRadius") : rx;
    const bool whole = *kind == sch_record::kEllipse;
    const double start = whole ? 0.0 : angle(record, "StartAngle", 0.0);
    const double end = whole ? 360.0 : angle(record, "EndAngle", 360.0);
    // Our own earlier files and some of Altium's draw a circle as an
    // elliptical arc all the way round.
    const bool round = whole || std::fabs(end - start) >= 360.0 || (start == 0.0 && end == 360.0);
    const auto fill = whole ? solid_fill(record) : std::nullopt;
    if (rx != ry) {
      graphics.emplace_back(
          part::GraphicPolyline{ellipse_points(cx, cy, rx, ry, start, end), line_width(record), fill});
    } else if (round) {
      graphics.emplace_back(part::GraphicCircle{cx, cy, rx, line_width(record), fill});
    } else {
      graphics.emplace_back(part::GraphicArc{cx, cy, rx, start, end, line_width(record)});
    }
  } else if (*kind == sch_record::kArc || *kind == sch_record::kPie) {
    const double cx = coord("Location.X"), cy = coord("Location.Y"), r = coord("Radius");
    const double start = angle(record, "StartAngle", 0.0), end = angle(record, "EndAngle", 360.0);
    graphics.emplace_back(part::GraphicArc{cx, cy, r, start, end, line_width(record)});
    if (*kind == sch_record::kPie) {
      // A pie's two radii close the slice.
      graphics.emplace_back(part::GraphicPolyline{
          {ellipse_point(cx, cy, r, r, start), {cx, cy}, ellipse_point(cx, cy, r, r, end)}, line_width(record)});
    }
  } else if (*kind == sch_record::kPolyline || *kind == sch_record::kPolygon) {
    auto outline = points();
    // A polygon's outline closes on its first point.
    std::optional<std::string> fill;
    if (*kind == sch_record::kPolygon) {
      if (outline.size() >= 3 && outline.front() != outline.back()) outline.push_back(outline.front());
      fill = solid_fill(record);
    }
    if (outline.size() >= 2)
      graphics.emplace_back(part::GraphicPolyline{std::move(outline), line_width(record), std::move(fill)});
  } else if (*kind == sch_record::kBezier) {
    auto curve = bezier_points(points());
    if (curve.size() >= 2) graphics.emplace_back(part::GraphicPolyline{std::move(curve), line_width(record)});
  } else if (*kind == sch_record::kDesignator) {
    if (const auto text = record_text(record, "Text")) {
      std::string_view prefix = *text;
      while (!prefix.empty() && prefix.back() == '?') prefix.remove_suffix(1);
      symbol.designator_prefix = std::string(prefix);
    }
  } else if (*kind == sch_record::kParameter) {
    auto name = record_text(record, "Name");
    auto text = record_text(record, "Text");
    if (name && text && ascii_iequals(*name, "Comment")) {
      state.comment = std::move(*text);
    } else if (name && text && !text->empty() && *text != "*") {
      symbol.parameters.push_back(part::Parameter{std::move(*name), std::move(*text), !record_flag(record, "IsHidden")});
    }
  } else if (*kind == sch_record::kModel) {
    // A symbol lists its footprints and its simulation and other models
    // alike; the footprint in use is the PCB model marked current, else the
    // first PCB model listed.
    const auto type = record_property(record, "ModelType");
    if (!type || !ascii_iequals(*type, "PCBLIB") || state.footprint_current) return;
    const bool current = record_flag(record, "IsCurrent");
    if (symbol.footprint && !current) return;
    if (auto model = record_text(record, "ModelName")) {
      symbol.footprint = std::move(*model);
      state.footprint_current = current;
    }
  }
}

// A component's records as they stand: every pin and drawing item of every
// part and display mode, with where each stands. Pins stay in record order
// until the PinFrac stream, which counts them so, has been applied.
struct ComponentRecords {
  part::Symbol symbol;
  std::string value;  // the Comment, when it is literal text
  std::vector<part::UnitPlace> pin_places;
  std::vector<part::UnitPlace> graphic_places;
};

// Part n of a multi-part symbol is unit n; the component's own records
// (OwnerPartId -1) are shared by all parts. Display mode m is style m + 1.
part::UnitPlace unit_place(std::int64_t owner_part, std::int64_t display_mode) {
  const auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT32_MAX - 1)); };
  return {clamp(owner_part), clamp(display_mode) + 1};
}

part::UnitPlace text_record_place(std::string_view record) {
  const auto number = [record](std::string_view key) {
    const auto text = record_property(record, key);
    return text ? parse_i64(*text).value_or(0) : 0;
  };
  return unit_place(number("OwnerPartId"), number("OwnerPartDisplayMode"));
}

ComponentRecords decode_records(std::string_view data, std::string name) {
  ComponentRecords out;
  part::Symbol& symbol = out.symbol;
  symbol.name = std::move(name);
  symbol.designator_prefix.emplace("U");
  ReadState state;
  ByteCursor cursor(byte_span(data));
  while (cursor.remaining() >= 4) {
    // Three bytes of length (records past 64 KB use the third) and the kind.
    const ByteSpan header = cursor.take_up_to(4);
    const std::size_t length = static_cast<std::size_t>(read_le_at(header, 0, 3));
    const ByteSpan body = cursor.take_up_to(length);
    if (header[3] == kBinaryRecordKind) {
      if (auto pin = decode_pin_record(body)) {
        symbol.pins.push_back(std::move(*pin));
        const PinOwner owner = decode_pin_owner(body);
        out.pin_places.push_back(unit_place(owner.part, owner.display_mode));
        const auto labels = decode_pin_labels(body);
        ++state.pins;
        state.names_hidden += labels && !labels->name ? 1 : 0;
        state.numbers_hidden += labels && !labels->designator ? 1 : 0;
      }
      continue;
    }
    std::string_view text = as_chars(body);
    text = text.substr(0, text.find('\0'));
    if (text.empty() || text.front() != '|') continue;
    // Texts are decoded key by key: a record may hold Windows-1252 values
    // beside their UTF-8 copies.
    apply_text_record(text, symbol, state);
    // Whatever the record drew, of whatever kind, belongs to its part.
    out.graphic_places.resize(symbol.graphics.size(), text_record_place(text));
  }
  // Pin labels hidden on every pin are hidden for the symbol: the record
  // holds one setting for all its pins.
  if (state.pins > 0 && state.names_hidden == state.pins) symbol.pin_names_hidden = true;
  if (state.pins > 0 && state.numbers_hidden == state.pins) symbol.pin_numbers_hidden = true;
  if (!state.description.empty())
    part::push_parameter_if_absent(symbol.parameters, "Description", state.description, false);
  // "*" leaves the value to the design; "=Name" points at another
  // parameter. Any other text is the value itself.
  if (!state.comment.empty() && state.comment != "*" && !state.comment.starts_with("="))
    out.value = std::move(state.comment);
  return out;
}

// Keeps the normal display mode and puts the parts side by side.
SchlibComponent arrange(ComponentRecords records, std::size_t* parts) {
  const std::size_t placed = part::arrange_units(records.symbol, records.pin_places, records.graphic_places);
  if (parts) *parts = placed;
  return SchlibComponent{std::move(records.symbol), std::move(records.value)};
}

}  // namespace

part::Symbol decode_schlib_records(std::string_view data, std::string name) {
  return arrange(decode_records(data, std::move(name)), nullptr).symbol;
}

SchlibComponent decode_schlib_component(const CfbStreams& streams, const DataStream& data, std::size_t* parts) {
  ComponentRecords records = decode_records(data.bytes, data.name);
  std::string fractions(data.path.substr(0, data.path.size() - std::string_view("Data").size()));
  fractions += "PinFrac";
  if (const auto at = streams.find(fractions); at != streams.end()) {
    apply_pin_fractions(at->second, records.symbol.pins);
  }
  return arrange(std::move(records), parts);
}

Result<SchlibComponent> read_schlib_component(const CfbStreams& streams, std::size_t* parts) {
  const auto data = choose_data_stream(streams, LibraryKind::SchLib);
  if (!data) return fail("SchLib has no component Data stream");
  return decode_schlib_component(streams, *data, parts);
}

Result<part::Symbol> read_schlib_symbol(const CfbStreams& streams, std::size_t* parts) {
  auto component = read_schlib_component(streams, parts);
  if (!component) return fail(std::move(component).error());
  return std::move(component->symbol);
}

}  // namespace zelt::altium
