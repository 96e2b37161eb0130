/*
 * Reads "|KEY=VALUE" text records. record_property finds a key's raw value, and the other readers
 * build on it: record_text reads the value as text, record_flag as a true/false flag and
 * record_property_f64 as a coordinate in mils.
 */
#include "altium/record_properties.hpp"

#include <string>

#include "altium/windows_1252.hpp"
#include "base/number_parse.hpp"
#include "base/text.hpp"

namespace zelt::altium {

std::optional<std::string_view> record_property(std::string_view record, std::string_view key) {
  for (std::size_t bar = record.find('|'); bar != std::string_view::npos; bar = record.find('|', bar + 1)) {
    const std::size_t begin = bar + 1;
    // At least one character must follow the key, so reading the '=' stays in range. This also
    // stops key "X" from matching "|XY=1", where 'Y' stands in place of '='.
    if (record.size() - begin <= key.size() || record[begin + key.size()] != '=') continue;
    if (!ascii_iequals(record.substr(begin, key.size()), key)) continue;
    const std::size_t value = begin + key.size() + 1;
    const std::size_t end = record.find('|', value);
    // "|X=5|Y=7" with key "Y" gives "7", running to the end because no '|' follows. "|Y=|" gives
    // an empty view rather than nothing.
    return record.substr(value, end == std::string_view::npos ? std::string_view::npos : end - value);
  }
  return std::nullopt;
}

std::optional<std::string> record_text(std::string_view record, std::string_view key) {
  // The UTF-8 copy is preferred whenever the record holds one.
  auto value = record_property(record, "%UTF8%" + std::string(key));
  if (!value) value = record_property(record, key);
  if (!value) return std::nullopt;
  return utf8_or_windows_1252(*value);
}

bool record_flag(std::string_view record, std::string_view key) {
  const auto value = record_property(record, key);
  return value && ascii_iequals(*value, "T");
}

namespace {

double number_or_zero(std::optional<std::string_view> text) {
  if (!text) return 0.0;
  return parse_double(*text).value_or(0.0);
}

}  // namespace

double record_property_f64(std::string_view record, std::string_view key) {
  const double whole = number_or_zero(record_property(record, key));
  const double frac = number_or_zero(record_property(record, std::string(key) + "_Frac"));
  // "|X=12|X_Frac=50000" gives 12 * 10 + 50000 / 10000 = 125 mils.
  return finite_or_zero(whole * 10.0 + frac / 10000.0);
}

}  // namespace zelt::altium
