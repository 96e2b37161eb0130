#pragma once
// Strict number parsing for text taken from files and command lines: the whole
// text must be the number, with no surrounding blanks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelt {

// Decimal floating point: optional sign, digits with an optional point (either
// side may be empty but not both), optional exponent; or inf, infinity, nan in
// any letter case. Out-of-range values become infinity or zero.
std::optional<double> parse_double(std::string_view text);

// Decimal integers with an optional sign ("+" only for unsigned types).
std::optional<std::int64_t> parse_i64(std::string_view text);
std::optional<std::int32_t> parse_i32(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint64_t> parse_u64(std::string_view text);

// Whether a number read from a file can go on into the files written from
// it: NaN and infinity, which "nan", "inf" or "1e999" in a library's text
// read as, are refused by KiCad (it reads any finite number, however many
// digits).
bool usable_file_number(double value);

// "<value> is not a finite number", the value spelled "NaN", "inf" or "-inf".
std::string unusable_number_text(double value);

// The value of one hexadecimal digit, either letter case; -1 for any other
// character.
int hex_digit_value(char c);

}  // namespace zelt
