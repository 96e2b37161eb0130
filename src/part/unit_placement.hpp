#pragma once
// Symbols drawn as several units (KiCad) or parts (Altium): op-amps, logic
// gates, connectors split in halves. Each unit is drawn in its own
// coordinates, so laid into the record's one symbol their pins would land on
// the same points and be shorted when the part is placed; and a unit's
// alternate body style (KiCad's De Morgan drawing, Altium's display modes)
// repeats every pin. Every reader that fills a symbol keeps the normal style
// only and puts the units side by side, by the rule here.
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "part/symbol.hpp"

namespace zelt::part {

// Where a drawing item or pin stands in a symbol of several units and body
// styles, numbered as KiCad numbers them: unit 0 is shared by all units and
// style 0 by all styles; style 1 is the normal drawing, higher ones are
// alternates. Altium's part n is unit n (-1, the component's own, is 0) and
// its display mode m is style m + 1.
struct UnitPlace {
  int unit = 0;
  int style = 0;
};

// Whether a reader keeps an item: it belongs to the normal drawing.
bool in_normal_style(UnitPlace place);

// How far one unit reaches left and right, in mils.
struct UnitSpan {
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  bool empty() const { return !(min_x <= max_x); }
  void include(double x);
};

// Horizontal offsets, in mils, for units laid out left to right in the order
// given: the first stays where it is, each next one starts a 200-mil gap to
// the right of where the ones before it end, moved in whole steps of the
// 100-mil grid so pins stay on the grid they were drawn on. A unit with
// nothing in it gets 0 and takes no room.
std::vector<double> side_by_side_offsets(std::span<const UnitSpan> units);

// The one rule for a symbol read from a source of several units or body
// styles: drops the pins and drawing items of alternate styles, then puts
// the units side by side in the order of their numbers. `pin_places` and
// `graphic_places` say where each pin and drawing item stands (the same
// length as those lists). Items of unit 0 stay where they are, and so do
// the pins of one unit relative to each other; a pin reaches from its point
// to the end of its length. Returns how many units of number 1 or more hold
// something; a symbol of one unit and one style is left exactly as it is.
std::size_t arrange_units(Symbol& symbol, std::span<const UnitPlace> pin_places,
                          std::span<const UnitPlace> graphic_places);

}  // namespace zelt::part
