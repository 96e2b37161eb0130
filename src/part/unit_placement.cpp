#include "part/unit_placement.hpp"

#include <array>
#include <cmath>
#include <map>
#include <type_traits>
#include <variant>

#include "base/saturating_cast.hpp"
#include "base/units.hpp"

namespace zelt::part {

namespace {

constexpr double kGapMils = 200.0;
constexpr double kGridMils = 100.0;
// Converted coordinates carry rounding noise: a step computed as 800.0000001
// mils is still 800, not 900.
constexpr double kSlackMils = 1e-6;

// The points a drawing item is made of, by the fields it has, so that any
// kind of item moves and measures alike without a list of kinds to keep up.
template <class T>
concept HasPoints = requires(T t) { t.points; };
template <class T>
concept HasCorners = requires(T t) {
  t.x1;
  t.y1;
  t.x2;
  t.y2;
};
template <class T>
concept HasCentre = requires(T t) {
  t.cx;
  t.cy;
};
template <class T>
concept HasRadius = requires(T t) { t.r; };
template <class T>
concept HasAnchor = requires(T t) {
  t.x;
  t.y;
};

template <class T>
inline constexpr bool kHasGeometry = HasPoints<T> || HasCorners<T> || HasCentre<T> || HasAnchor<T>;

// Pin directions by quarter turn, exact for the usual rotations.
constexpr std::array<std::array<double, 2>, 4> kQuarterTurns{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

// Where a pin's length ends: a pin at rotation 0 runs to the right of its
// point, towards the body.
double pin_far_x(const Pin& pin) {
  const double length = pin.length.value_or(0);
  if (pin.rotation % 90 == 0) return pin.x + length * kQuarterTurns[(pin.rotation / 90) % 4][0];
  return pin.x + length * std::cos(pin.rotation * kRadiansPerDegree);
}

// Moves every point of a drawing item (corners, centres, polyline points);
// radii, angles and widths stay.
void move_graphic(Graphic& graphic, double dx, double dy) {
  std::visit(
      [dx, dy](auto& item) {
        using T = std::decay_t<decltype(item)>;
        static_assert(kHasGeometry<T>, "a drawing item kind without points to move");
        if constexpr (HasPoints<T>) {
          for (auto& p : item.points) {
            p[0] += dx;
            p[1] += dy;
          }
        }
        if constexpr (HasCorners<T>) {
          item.x1 += dx;
          item.y1 += dy;
          item.x2 += dx;
          item.y2 += dy;
        }
        if constexpr (HasCentre<T>) {
          item.cx += dx;
          item.cy += dy;
        }
        if constexpr (HasAnchor<T>) {
          item.x += dx;
          item.y += dy;
        }
      },
      graphic);
}

// The reach of a drawing item along x: corners, centres +- radius, points.
void include_graphic(UnitSpan& span, const Graphic& graphic) {
  std::visit(
      [&span](const auto& item) {
        using T = std::decay_t<decltype(item)>;
        static_assert(kHasGeometry<T>, "a drawing item kind without points to measure");
        if constexpr (HasPoints<T>) {
          for (const auto& p : item.points) span.include(p[0]);
        }
        if constexpr (HasCorners<T>) {
          span.include(item.x1);
          span.include(item.x2);
        }
        if constexpr (HasCentre<T> && HasRadius<T>) {
          span.include(item.cx - item.r);
          span.include(item.cx + item.r);
        } else if constexpr (HasCentre<T>) {
          span.include(item.cx);
        }
        if constexpr (HasAnchor<T>) span.include(item.x);
      },
      graphic);
}

}  // namespace

bool in_normal_style(UnitPlace place) { return place.style <= 1; }

void UnitSpan::include(double x) {
  if (!std::isfinite(x)) return;
  if (x < min_x) min_x = x;
  if (x > max_x) max_x = x;
}

std::vector<double> side_by_side_offsets(std::span<const UnitSpan> units) {
  std::vector<double> offsets(units.size(), 0.0);
  bool first = true;
  double right = 0.0;  // where the units placed so far end
  for (std::size_t i = 0; i < units.size(); ++i) {
    const UnitSpan& span = units[i];
    if (span.empty()) continue;
    if (!first) {
      const double steps = std::ceil((right + kGapMils - span.min_x - kSlackMils) / kGridMils);
      // A unit drawn across the whole double range has nowhere to go.
      offsets[i] = std::isfinite(steps) ? steps * kGridMils : 0.0;
    }
    first = false;
    right = span.max_x + offsets[i];
  }
  return offsets;
}

std::size_t arrange_units(Symbol& symbol, std::span<const UnitPlace> pin_places,
                          std::span<const UnitPlace> graphic_places) {
  const auto place_of = [](std::span<const UnitPlace> places, std::size_t i) {
    return i < places.size() ? places[i] : UnitPlace{};
  };
  std::vector<int> pin_units;
  std::vector<int> graphic_units;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < symbol.pins.size(); ++i) {
    const UnitPlace place = place_of(pin_places, i);
    if (!in_normal_style(place)) continue;
    if (kept != i) symbol.pins[kept] = std::move(symbol.pins[i]);
    pin_units.push_back(place.unit);
    ++kept;
  }
  symbol.pins.resize(kept);
  kept = 0;
  for (std::size_t i = 0; i < symbol.graphics.size(); ++i) {
    const UnitPlace place = place_of(graphic_places, i);
    if (!in_normal_style(place)) continue;
    if (kept != i) symbol.graphics[kept] = std::move(symbol.graphics[i]);
    graphic_units.push_back(place.unit);
    ++kept;
  }
  symbol.graphics.resize(kept, Graphic{});

  // Units in the order of their numbers; unit 0 is drawn in every unit.
  std::map<int, UnitSpan> spans;
  for (std::size_t i = 0; i < symbol.pins.size(); ++i) {
    if (pin_units[i] <= 0) continue;
    UnitSpan& span = spans[pin_units[i]];
    span.include(symbol.pins[i].x);
    span.include(pin_far_x(symbol.pins[i]));
  }
  for (std::size_t i = 0; i < symbol.graphics.size(); ++i) {
    if (graphic_units[i] > 0) include_graphic(spans[graphic_units[i]], symbol.graphics[i]);
  }
  std::vector<UnitSpan> ordered;
  std::map<int, double> offsets;
  for (const auto& [unit, span] : spans) ordered.push_back(span);
  std::size_t drawn = 0;
  for (const UnitSpan& span : ordered) drawn += span.empty() ? 0 : 1;
  if (drawn <= 1) return drawn;

  const std::vector<double> steps = side_by_side_offsets(ordered);
  std::size_t next = 0;
  for (const auto& [unit, span] : spans) offsets[unit] = steps[next++];
  for (std::size_t i = 0; i < symbol.pins.size(); ++i) {
    if (pin_units[i] <= 0) continue;
    Pin& pin = symbol.pins[i];
    pin.x = saturating_cast<std::int32_t>(static_cast<double>(pin.x) + offsets[pin_units[i]]);
  }
  for (std::size_t i = 0; i < symbol.graphics.size(); ++i) {
    if (graphic_units[i] > 0) move_graphic(symbol.graphics[i], offsets[graphic_units[i]], 0.0);
  }
  return drawn;
}

}  // namespace zelt::part
