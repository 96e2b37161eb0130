/*
 * Turns request text into part tokens and back. Part strings and path segments lose their trailing
 * slashes and split at their first colon into a source and a rest, with "wiki" as the source when
 * there is no colon. Query values are found by exact key and then percent-decoded.
 */
#include "manage/request_target.hpp"

#include "base/number_parse.hpp"
#include "base/text.hpp"

namespace zelt::manage {
namespace {

// A '%' followed by two hex digits becomes that byte, and both digits are skipped; any other '%'
// is kept as it is. With plus_is_space, "a+b%21" gives "a b!".
std::string percent_decode(std::string_view value, bool plus_is_space) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+' && plus_is_space) {
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() && hex_digit_value(value[i + 1]) >= 0 && hex_digit_value(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit_value(value[i + 1]) * 16 + hex_digit_value(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return utf8_lossy(bytes);
}

// Only the first colon splits: "a:b:c" gives "a" and "b:c".
PartToken split_token(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return {"wiki", std::string(text)};
  return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

}  // namespace

PartToken parse_part_token(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return split_token(text);
}

PartToken parse_path_token(std::string_view segment) {
  while (segment.ends_with('/')) segment.remove_suffix(1);
  // Decoding happens before the split, so an encoded "%3A" also separates the source from the
  // rest.
  return split_token(percent_decode(segment, false));
}

// Scans the '&'-separated pieces and returns the first one whose text before '=' equals key byte
// for byte; pieces without '=' are passed over. For "a=1&q=x+y" and key "q" the result is "x y";
// an empty query gives nothing.
std::optional<std::string> query_param(std::string_view query, std::string_view key) {
  while (true) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (const auto eq = piece.find('='); eq != std::string_view::npos && piece.substr(0, eq) == key) {
      return percent_decode(piece.substr(eq + 1), true);
    }
    if (amp == std::string_view::npos) return std::nullopt;
    query.remove_prefix(amp + 1);
  }
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
    if (keep) {
      out += c;
    } else {
      // Cast so that bytes at or above 0x80 give nibble indexes 0 to 15; '/' becomes "%2F".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

}  // namespace zelt::manage
