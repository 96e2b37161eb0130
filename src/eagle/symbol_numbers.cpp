/*
 * Checks that every coordinate and length in a symbol record is a usable number, and reports the
 * first one that is not under a name built from its field. A single NumberCheck is fed each value
 * in a fixed order: body corners, then each pin, text and graphic point. result() turns the
 * recorded failure into an error.
 */
#include "eagle/symbol_numbers.hpp"

#include <string>

#include "base/number_parse.hpp"

namespace zelt::eagle {

namespace {

// Collects the first unusable number with the name of its field.
class NumberCheck {
 public:
  void operator()(const std::string& what, double value) {
    // Only the first failure is kept. Once it is set, later values are not tested, so the message
    // names the earliest bad field in the order check_symbol_numbers visits them.
    if (!failure_ && !usable_file_number(value)) failure_ = what + ": " + unusable_number_text(value);
  }
  void point(const std::string& what, const LbrPoint& p) {
    (*this)(what + " x", p.x);
    (*this)(what + " y", p.y);
  }
  Result<void> result() const {
    if (failure_) return fail(*failure_);
    return {};
  }

 private:
  std::optional<std::string> failure_;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

Result<void> check_symbol_numbers(const LbrSymbol& symbol) {
  NumberCheck check;
  if (symbol.body) {
    check("body x1", symbol.body->x1);
    check("body y1", symbol.body->y1);
    check("body x2", symbol.body->x2);
    check("body y2", symbol.body->y2);
  }
  for (const auto& pin : symbol.pins) {
    // A pin named VCC gives field names such as pin "VCC" x.
    const std::string what = "pin " + quoted(pin.name);
    check(what + " x", pin.x);
    check(what + " y", pin.y);
    check(what + " length", pin.length);
  }
  for (const auto& text : symbol.texts) check.point("text " + quoted(text.text), {text.x, text.y});
  for (const auto& graphic : symbol.graphics) {
    if (const auto* line = std::get_if<LbrPolyline>(&graphic)) {
      for (const auto& p : line->points) check.point("polyline point", p);
    } else if (const auto* arc = std::get_if<LbrArc>(&graphic)) {
      check.point("arc start", arc->start);
      check.point("arc mid", arc->mid);
      check.point("arc end", arc->end);
    } else if (const auto* circle = std::get_if<LbrCircle>(&graphic)) {
      check.point("circle center", circle->center);
      check("circle radius", circle->radius);
    }
  }
  return check.result();
}

}  // namespace zelt::eagle
