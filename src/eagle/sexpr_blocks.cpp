#include "eagle/sexpr_blocks.hpp"

#include <string>
#include <unordered_map>

#include "base/number_parse.hpp"
#include "base/text.hpp"

namespace zelt::eagle {

namespace {

bool whitespace_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  return is_unicode_whitespace(decode_utf8(text, pos));
}

// Where a keyword's bytes stop: ASCII white space, a parenthesis, or the
// first byte of a multi-byte character (which may be Unicode white space).
bool ends_keyword(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || c == '(' || c == ')' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

}  // namespace

std::vector<std::string_view> sexpr_blocks(std::string_view text, std::string_view keyword) {
  std::vector<std::string_view> blocks;
  std::string opener = "(" + std::string(keyword);
  std::vector<std::size_t> starts;
  for (std::size_t pos = text.find(opener); pos != std::string_view::npos; pos = text.find(opener, pos + 1)) {
    if (whitespace_at(text, pos + opener.size())) starts.push_back(pos);
  }
  if (starts.empty()) return blocks;

  // One pass over the text with a depth counter: the ")" that brings the
  // depth back to where it stood before a block's "(" is the one where
  // counting from that "(" returns to zero. Only block openings are stacked,
  // and no more than the nesting bound of them, so deeply nested or unclosed
  // hostile input stays linear and small.
  struct Open {
    std::size_t depth_before;
    std::size_t block;
  };
  std::vector<std::size_t> ends(starts.size(), std::string_view::npos);
  std::vector<Open> open;
  std::size_t next_start = 0;
  std::size_t depth = 0;
  for (std::size_t i = starts.front(); i < text.size(); ++i) {
    char c = text[i];
    if (c == '(') {
      if (next_start < starts.size() && starts[next_start] == i) {
        // A block too deep is left unrecorded: its ")" then lies deeper than
        // the open block on top, which stays open past it as it should.
        if (open.size() < kMaxKeywordNesting) open.push_back({depth, next_start});
        ++next_start;
      }
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
      if (!open.empty() && open.back().depth_before == depth) {
        ends[open.back().block] = i;
        open.pop_back();
      }
    }
  }
  for (std::size_t b = 0; b < starts.size(); ++b) {
    if (ends[b] != std::string_view::npos) blocks.push_back(text.substr(starts[b], ends[b] - starts[b] + 1));
  }
  return blocks;
}

Result<void> check_keyword_nesting(std::string_view text) {
  // The same walk as sexpr_blocks, for every keyword at once.
  struct Open {
    std::size_t depth_before;
    std::string_view keyword;
  };
  std::vector<Open> open;
  std::unordered_map<std::string_view, std::size_t> open_count;
  std::size_t depth = 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '(') {
      std::size_t end = i + 1;
      while (end < text.size() && !ends_keyword(text[end])) ++end;
      if (end > i + 1 && whitespace_at(text, end)) {
        const std::string_view keyword = text.substr(i + 1, end - i - 1);
        if (++open_count[keyword] > kMaxKeywordNesting) {
          return fail("\"(" + std::string(keyword) + "\" nested in itself more than " +
                      std::to_string(kMaxKeywordNesting) + " deep (line " + std::to_string(line) + ")");
        }
        open.push_back({depth, keyword});
      }
      ++depth;
      i = end - 1;  // a keyword holds no parenthesis and no line break
    } else if (c == ')' && depth > 0) {
      --depth;
      if (!open.empty() && open.back().depth_before == depth) {
        --open_count[open.back().keyword];
        open.pop_back();
      }
    }
  }
  return {};
}

Result<void> check_finite_numbers(std::string_view text) {
  const auto ends_atom = [](char c) {
    return c == '(' || c == ')' || c == '"' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
  };
  std::size_t line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (c == '"') {
      // A quoted string is text, whatever it spells; its line breaks count.
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
        if (i < text.size() && text[i] == '\n') ++line;
      }
      ++i;
    } else if (ends_atom(c)) {
      ++i;
    } else {
      const std::size_t start = i;
      while (i < text.size() && !ends_atom(text[i])) ++i;
      const auto value = parse_double(text.substr(start, i - start));
      if (value && !usable_file_number(*value))
        return fail(unusable_number_text(*value) + " (line " + std::to_string(line) + ")");
    }
  }
  return {};
}

}  // namespace zelt::eagle
