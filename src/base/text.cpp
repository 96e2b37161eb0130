/*
 * Implements the shared text helpers. decode_utf8 is the strict primitive: any malformed,
 * truncated, overlong, surrogate or out-of-range sequence yields U+FFFD and advances exactly one
 * byte. is_valid_utf8 and trim_unicode are built on it. utf8_lossy leaves valid input untouched,
 * and otherwise applies its own per-lead-byte range table so that each maximal invalid prefix
 * becomes one U+FFFD. The ASCII case helpers fold only A-Z and a-z and leave every other byte as
 * it is.
 */
#include "base/text.hpp"

#include <cstdint>
#include <cstring>

namespace zelt {

bool is_unicode_whitespace(char32_t c) {
  // Tab, line feed, vertical tab, form feed and carriage return form one contiguous range.
  if (c >= 0x09 && c <= 0x0D) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // The remaining members form the run U+2000 to U+200A, so they are tested as a range rather
      // than listed.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Precondition: pos < text.size(), because the lead byte is read without a bounds check. On
// success pos moves past the whole sequence; on any failure it moves exactly one byte.
char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  constexpr char32_t kReplacement = 0xFFFD;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // The lead byte fixes the length and its payload bits. Continuation bytes (0x80-0xBF) and
  // 0xF8-0xFF fall through to the else branch. Example: C3 A9 gives len 2 and cp 3, then
  // (3<<6)|0x29 = U+00E9.
  if ((lead & 0xE0) == 0xC0) {
    len = 2; cp = lead & 0x1F; min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3; cp = lead & 0x0F; min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4; cp = lead & 0x07; min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // A sequence cut off by the end of the text counts as one bad byte.
  if (pos + len > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Leads F5-F7 pass the mask
  // but end above 0x10FFFF.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += len;
  return cp;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Libraries are mostly ASCII: eight bytes at a time while no high bit is set.
    while (pos + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      // Checking the high bit of all eight bytes at once; memcpy avoids any alignment requirement
      // on text.data().
      if ((word & 0x8080808080808080ull) != 0) break;
      pos += 8;
    }
    if (pos >= text.size()) break;
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      ++pos;
      continue;
    }
    std::size_t before = pos;
    char32_t cp = decode_utf8(text, pos);
    // A genuine U+FFFD takes three bytes; a replacement for bad input takes one.
    if (cp == 0xFFFD && pos - before != 3) return false;
  }
  return true;
}

// Chooses the 1-4 byte form from the value alone and does not check it. Example: U+00E9 gives
// 0xC0|3 = C3, then 0x80|0x29 = A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string utf8_lossy(std::string_view text) {
  // The fast path returns an unchanged copy, so valid input is never re-encoded.
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++pos;
      continue;
    }
    // Length and the range of the second byte that keeps the scalar valid
    // (no overlong forms, no surrogates, nothing above U+10FFFF).
    std::size_t len = 0;
    // lo/hi bound only the second byte; later bytes need only be continuation bytes.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0, C1, F5-FF and stray continuation bytes leave len at 0, so each becomes one U+FFFD for
    // one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;
    }
    std::size_t good = 1;
    // Counts how many bytes of the expected sequence are correct, stopping at the first wrong byte
    // or at the end of the text.
    while (len != 0 && good < len && pos + good < text.size()) {
      const auto b = static_cast<unsigned char>(text[pos + good]);
      if (good == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
      ++good;
    }
    if (len != 0 && good == len) {
      // Example of the else branch: E2 82 followed by 'A' gives good = 2, so one U+FFFD covers
      // both bytes and 'A' is kept. E0 80 fails at good = 1 because 0x80 < 0xA0, so two
      // replacements result.
      out.append(text, pos, len);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    pos += good;
  }
  return out;
}

// Returns a view into text, so the caller's buffer must outlive it. An invalid scalar at either
// end stops the trimming there.
std::string_view trim_unicode(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_unicode_whitespace(decode_utf8(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last scalar.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    std::size_t probe = start;
    char32_t c = decode_utf8(text, probe);
    // The scalar must decode exactly up to end; otherwise the bytes form no whole scalar and the
    // trimming stops.
    if (probe != end || !is_unicode_whitespace(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// Bytes outside A-Z and a-z must match exactly, so non-ASCII text compares byte for byte.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  // An empty pattern returns the text unchanged, since find would match it at every position.
  if (from.empty()) return std::string(text);
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    // Matches are found left to right without overlap, and replaced text is not scanned again:
    // "aaa" with "aa" replaced by "b" gives "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace zelt
