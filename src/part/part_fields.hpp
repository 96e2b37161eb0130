/*
 * Describes each part record type as a compile-time tuple of Field entries. Each entry pairs a
 * JSON key with a pointer to the member it fills and a Need rule; each record also has a Kind and
 * a message name. Tagged gives, for each tagged variant, its tag key and the tag text of each
 * alternative in order. for_each, with_field, find and with_alternative turn a runtime index or
 * key into a call on the matching field or alternative type.
 */
#pragma once
// The one declaration of every part record's JSON form: its keys in field
// order, which are required, and the tags of the tagged items. The reader and
// the pretty writer both walk these tables, so a field added here is read and
// written without touching either.
#include <array>
#include <cstddef>
#include <optional>
#include <vector>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "part/part.hpp"

namespace zelt::part::fields {

// In the Pad and ZeltLbrPart tables, left_out_when_absent marks exactly the std::optional members.
enum class Need : unsigned char {
  required,            // missing key is an error
  defaulted,           // missing key keeps the member's initial value
  left_out_when_absent,  // defaulted; the writer drops the key when absent
};

// M R::* lets one Field reach its member on any R object. Because M differs from field to field, a
// record's fields sit in a std::tuple rather than an array.
template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  Need need;
};

// The three builders deduce R and M from the member pointer, so a table entry needs only a key and
// &Type::member.
template <class R, class M>
constexpr Field<R, M> required(std::string_view key, M R::*member) {
  return {key, member, Need::required};
}
template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
  return {key, member, Need::defaulted};
}
template <class R, class M>
constexpr Field<R, M> left_out_when_absent(std::string_view key, M R::*member) {
  return {key, member, Need::left_out_when_absent};
}

// How the record names itself in messages: "struct Pin",
// "struct variant Graphic::Rect", "unit variant FpLayer::Silk".
enum class Kind : unsigned char { plain, struct_variant, unit_variant };

// The primary template is left undefined, so naming Record<T> for a type without a specialisation
// fails to compile; IsRecord tests for this.
template <class R>
struct Record;  // specialised for every record type below

template <>
struct Record<ZeltLbrPart> {
  static constexpr Kind kind = Kind::plain;
  static constexpr std::string_view name = "ZeltLbrPart";
  // Four keys are required. The other keys fall back to the member's initial value, so a record
  // that gives only schema_version, mpn, symbol and footprint is complete.
  static constexpr auto list = std::tuple{
      required("schema_version", &ZeltLbrPart::schema_version),
      required("mpn", &ZeltLbrPart::mpn),
      defaulted("manufacturer", &ZeltLbrPart::manufacturer),
      defaulted("package", &ZeltLbrPart::package),
      defaulted("value", &ZeltLbrPart::value),
      defaulted("category", &ZeltLbrPart::category),
      required("symbol", &ZeltLbrPart::symbol),
      required("footprint", &ZeltLbrPart::footprint),
      defaulted("connect", &ZeltLbrPart::connect),
      left_out_when_absent("model_3d", &ZeltLbrPart::model_3d),
      left_out_when_absent("provenance", &ZeltLbrPart::provenance),
  };
};

template <>
struct Record<Symbol> {
  static constexpr Kind kind = Kind::plain;
  static constexpr std::string_view name = "Symbol";
  // Only name and pins are required; the other seven keys fall back to the member's initial value.
  static constexpr auto list = std::tuple{
      required("name", &Symbol::name),
      required("pins", &Symbol::pins),
      defaulted("body", &Symbol::body),
      defaulted("graphics", &Symbol::graphics),
      defaulted("designator_prefix", &Symbol::designator_prefix),
      defaulted("footprint", &Symbol::footprint),
      defaulted("parameters", &Symbol::parameters),
      defaulted("pin_numbers_hidden", &Symbol::pin_numbers_hidden),
      defaulted("pin_names_hidden", &Symbol::pin_names_hidden),
  };
};

template <>
struct Record<Pin> {
  static constexpr Kind kind = Kind::plain;
  static constexpr std::string_view name = "Pin";
  static constexpr auto list = std::tuple{
      required("number", &Pin::number), required("name", &Pin::name),
      required("x", &Pin::x),           required("y", &Pin::y),
      defaulted("length", &Pin::length), defaulted("rotation", &Pin::rotation),
  };
};

template <>
struct Record<BodyRect> {
  static constexpr Kind kind = Kind::plain;
  static constexpr std::string_view name = "BodyRect";
  static constexpr auto list = std::tuple{
      required("x1", &BodyRect::x1), required("y1", &BodyRect::y1),
      required("x2", &BodyRect::x2), required("y2", &BodyRect::y2),
  };
};

template <>
struct Record<Parameter> {
  static constexpr Kind kind = Kind::plain;
  static constexpr std::string_view name = "Parameter";
  static constexpr auto list = std::tuple{
      required("name", &Parameter::name),
      required("value", &Parameter::value),
      defaulted("visible", &Parameter::visible),
  };
};

template <>
struct Record<ConnectEntry> {
  static constexpr Kind kind = Kind::plain;
  static constexpr std::string_view name = "ConnectEntry";
  static constexpr auto list = std::tuple{
      required("pin", &ConnectEntry::pin),
      required("pad", &ConnectEntry::pad),
  };
};

template <>
struct Record<GraphicPolyline> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "Graphic::Polyline";
  static constexpr auto list = std::tuple{
      required("points", &GraphicPolyline::points),
      defaulted("width", &GraphicPolyline::width),
      left_out_when_absent("fill", &GraphicPolyline::fill),
  };
};

template <>
struct Record<GraphicRect> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "Graphic::Rect";
  // `filled`, which is defaulted, and `fill`, which is left out when absent, are separate keys
  // with separate rules.
  static constexpr auto list = std::tuple{
      required("x1", &GraphicRect::x1),        required("y1", &GraphicRect::y1),
      required("x2", &GraphicRect::x2),        required("y2", &GraphicRect::y2),
      defaulted("width", &GraphicRect::width), defaulted("filled", &GraphicRect::filled),
      left_out_when_absent("fill", &GraphicRect::fill),
  };
};

template <>
struct Record<GraphicCircle> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "Graphic::Circle";
  static constexpr auto list = std::tuple{
      required("cx", &GraphicCircle::cx), required("cy", &GraphicCircle::cy),
      required("r", &GraphicCircle::r),   defaulted("width", &GraphicCircle::width),
      left_out_when_absent("fill", &GraphicCircle::fill),
  };
};

template <>
struct Record<GraphicArc> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "Graphic::Arc";
  static constexpr auto list = std::tuple{
      required("cx", &GraphicArc::cx),       required("cy", &GraphicArc::cy),
      required("r", &GraphicArc::r),         required("start", &GraphicArc::start),
      required("end", &GraphicArc::end),     defaulted("width", &GraphicArc::width),
      left_out_when_absent("fill", &GraphicArc::fill),
  };
};

template <>
struct Record<Footprint> {
  static constexpr Kind kind = Kind::plain;
  // graphics may be missing, and the footprint then has an empty list.
  static constexpr std::string_view name = "Footprint";
  static constexpr auto list = std::tuple{
      required("name", &Footprint::name),
      required("pads", &Footprint::pads),
      defaulted("graphics", &Footprint::graphics),
  };
};

template <>
struct Record<Pad> {
  static constexpr Kind kind = Kind::plain;
  static constexpr std::string_view name = "Pad";
  // Five keys place and size the pad. drill_mm, rotation and shape fall back to 0.0, 0.0 and
  // "rect". The four optional fields are written only when they are set.
  static constexpr auto list = std::tuple{
      required("number", &Pad::number),       required("x_mm", &Pad::x_mm),
      required("y_mm", &Pad::y_mm),           required("w_mm", &Pad::w_mm),
      required("h_mm", &Pad::h_mm),           defaulted("drill_mm", &Pad::drill_mm),
      defaulted("rotation", &Pad::rotation),  defaulted("shape", &Pad::shape),
      left_out_when_absent("plated", &Pad::plated),
      left_out_when_absent("drill_h_mm", &Pad::drill_h_mm),
      left_out_when_absent("layers", &Pad::layers),
      left_out_when_absent("corner_ratio", &Pad::corner_ratio),
  };
};

template <>
struct Record<FpLine> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "FpGraphic::Line";
  // Every footprint drawing item needs its layer, read and written as the tagged FpLayer.
  static constexpr auto list = std::tuple{
      required("layer", &FpLine::layer), required("x1", &FpLine::x1), required("y1", &FpLine::y1),
      required("x2", &FpLine::x2),       required("y2", &FpLine::y2), defaulted("width", &FpLine::width),
  };
};

template <>
struct Record<FpRect> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "FpGraphic::Rect";
  static constexpr auto list = std::tuple{
      required("layer", &FpRect::layer), required("x1", &FpRect::x1), required("y1", &FpRect::y1),
      required("x2", &FpRect::x2),       required("y2", &FpRect::y2), defaulted("width", &FpRect::width),
  };
};

template <>
struct Record<FpCircle> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "FpGraphic::Circle";
  static constexpr auto list = std::tuple{
      required("layer", &FpCircle::layer), required("cx", &FpCircle::cx), required("cy", &FpCircle::cy),
      required("r", &FpCircle::r),         defaulted("width", &FpCircle::width),
  };
};

template <>
struct Record<FpArc> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "FpGraphic::Arc";
  static constexpr auto list = std::tuple{
      required("layer", &FpArc::layer), required("cx", &FpArc::cx),       required("cy", &FpArc::cy),
      required("r", &FpArc::r),         required("start", &FpArc::start), required("end", &FpArc::end),
      defaulted("width", &FpArc::width),
  };
};

template <>
struct Record<FpPoly> {
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "FpGraphic::Poly";
  // filled falls back to false, so the outline is drawn as a line unless it says otherwise.
  static constexpr auto list = std::tuple{
      required("layer", &FpPoly::layer), required("points", &FpPoly::points),
      defaulted("width", &FpPoly::width), defaulted("filled", &FpPoly::filled),
  };
};

template <>
struct Record<SilkLayer> {
  // Unit variants list no fields, so count is 0 and for_each calls nothing for them.
  static constexpr Kind kind = Kind::unit_variant;
  static constexpr std::string_view name = "FpLayer::Silk";
  static constexpr auto list = std::tuple{};
};

template <>
struct Record<CourtyardLayer> {
  static constexpr Kind kind = Kind::unit_variant;
  static constexpr std::string_view name = "FpLayer::Courtyard";
  static constexpr auto list = std::tuple{};
};

template <>
struct Record<FabLayer> {
  static constexpr Kind kind = Kind::unit_variant;
  static constexpr std::string_view name = "FpLayer::Fab";
  static constexpr auto list = std::tuple{};
};

template <>
struct Record<CopperLayer> {
  static constexpr Kind kind = Kind::unit_variant;
  static constexpr std::string_view name = "FpLayer::Copper";
  static constexpr auto list = std::tuple{};
};

template <>
struct Record<OtherLayer> {
  // OtherLayer is a struct variant because it carries the Altium layer number, which falls back to
  // 0 when absent.
  static constexpr Kind kind = Kind::struct_variant;
  static constexpr std::string_view name = "FpLayer::Other";
  static constexpr auto list = std::tuple{defaulted("altium", &OtherLayer::altium)};
};

// A tagged item: a variant whose alternatives are records, told apart by the
// value under `key`; `names[i]` names alternative i.
template <class V>
struct Tagged;

template <>
struct Tagged<Graphic> {
  static constexpr std::string_view type_name = "Graphic";
  static constexpr std::string_view key = "kind";
  static constexpr std::array<std::string_view, 4> names{"polyline", "rect", "circle", "arc"};
};

template <>
struct Tagged<FpGraphic> {
  static constexpr std::string_view type_name = "FpGraphic";
  static constexpr std::string_view key = "kind";
  // Same order as FpGraphic: "line" is FpLine at index 0, through "poly" as FpPoly at index 4.
  static constexpr std::array<std::string_view, 5> names{"line", "rect", "circle", "arc", "poly"};
};

template <>
struct Tagged<FpLayer> {
  static constexpr std::string_view type_name = "FpLayer";
  static constexpr std::string_view key = "role";
  // "copper" is index 3, matching CopperLayer in FpLayer and the role index used by the layer
  // tables.
  static constexpr std::array<std::string_view, 5> names{"silk", "courtyard", "fab", "copper", "other"};
};

// IsRecord holds for every type specialised above; IsTagged holds for Graphic, FpGraphic and
// FpLayer.
template <class T>
concept IsRecord = requires { Record<T>::list; };
template <class T>
concept IsTagged = requires { Tagged<T>::key; };

// Field value shapes the reader and the writer both dispatch on.
template <class T>
struct IsOptional : std::false_type {};
// Only the exact std::optional<T> matches. A const or reference-qualified optional gives false, so
// the type must have those stripped before the test.
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// The field total of R: 4 for BodyRect, and 0 for the unit variants.
template <class R>
inline constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<R>::list)>>;

// Calls f(field) for each field of R in order.
template <class R, class F>
constexpr void for_each(F&& f) {
  // A comma fold over the tuple, so fields are visited in declaration order, which is also the key
  // order.
  std::apply([&](const auto&... field) { (f(field), ...); }, Record<R>::list);
}

// Calls f(field) for the field at `index` and returns its result.
template <class R, class F>
bool with_field(std::size_t index, F&& f) {
  // The || fold stops at the first element whose position equals index and returns f's result
  // converted to bool. An index at or past count<R> calls nothing and gives false. For example,
  // index 2 on Pin reaches the "x" field.
  bool result = false;
  std::size_t at = 0;
  std::apply([&](const auto&... field) { (void)((at++ == index ? (result = f(field), true) : false) || ...); },
             Record<R>::list);
  return result;
}

template <class R>
std::optional<std::size_t> find(std::string_view key) {
  std::optional<std::size_t> found;
  std::size_t at = 0;
  // Visits every field and keeps the first match, giving the index that with_field expects; "y" in
  // Pin gives 3. Keys are compared exactly, and an unknown key gives nothing.
  for_each<R>([&](const auto& field) {
    if (!found && field.key == key) found = at;
    ++at;
  });
  return found;
}

// Calls f(std::in_place_type<Alternative>) for the alternative at `index`.
template <class V, class F>
bool with_alternative(std::size_t index, F&& f) {
  // The alternative is passed as std::in_place_type, so f can name or construct the type without
  // an existing value. Index 1 of FpLayer gives CourtyardLayer; an index past the variant's size
  // calls nothing and returns false.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    bool result = false;
    (void)((index == I ? (result = f(std::in_place_type<std::variant_alternative_t<I, V>>), true) : false) || ...);
    return result;
  }(std::make_index_sequence<std::variant_size_v<V>>{});
}

}  // namespace zelt::part::fields
