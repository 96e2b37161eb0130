/*
 * Answers the manager's tab and list requests with JSON. component_tabs builds the tab set from
 * the wiki's current user and organisations. component_list reads tab, offset, limit, q and
 * complete from the query string. For the local, mine and org tabs it pages a full list through
 * page_of; for the public tab it asks the live wiki for just one page. Every item has the same
 * shape: id, source, title and a "source:id" token. The "more" and "next" fields tell the caller
 * whether there is a following page and at which offset it starts.
 */
#include "manage/component_lists.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/number_parse.hpp"
#include "base/unicode_case.hpp"
#include "manage/request_target.hpp"

namespace zelt::manage {
namespace {

using json = nlohmann::json;

// Used when the query gives no limit or one that does not parse. It is also the least number of
// results asked of the wiki's search.
constexpr std::uint64_t kDefaultLimit = 50;

// Stops at the largest value instead of wrapping around. An offset near the maximum taken from the
// query therefore gives a "next" at the maximum, never a small number. For example, a = max-1 and
// b = 5 gives max.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A page that is not an object, lacks the key or holds a non-string there yields "". A malformed
// wiki page therefore gives empty fields instead of a JSON type error.
std::string string_member(const json& item, const char* key) {
  if (!item.is_object()) return {};
  const auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Compares through get_ref, so nothing is copied. A non-object item or a non-string member never
// matches.
bool has_string_member_equal(const json& item, const char* key, std::string_view wanted) {
  if (!item.is_object()) return false;
  const auto it = item.find(key);
  return it != item.end() && it->is_string() && it->get_ref<const std::string&>() == wanted;
}

// `search` must already be lowercased by the caller; both slug and title are lowercased before the
// substring test.
bool item_search_text(const json& item, const std::string& search) {
  if (search.empty()) return true;
  return unicode_lowercase(string_member(item, "slug")).find(search) != std::string::npos ||
         unicode_lowercase(string_member(item, "title")).find(search) != std::string::npos;
}

// A local part's folder name serves as both id and title.
json local_item(const std::string& name) {
  return {{"id", name}, {"source", "local"}, {"title", name}, {"token", "local:" + name}};
}

// The title falls back to the slug when the page has no string title. A page with no slug gives id
// "" and token "wiki:".
json wiki_item(const json& page) {
  const std::string slug = string_member(page, "slug");
  json title = slug;
  if (page.is_object()) {
    if (const auto it = page.find("title"); it != page.end() && it->is_string()) title = *it;
  }
  return {{"id", slug}, {"source", "wiki"}, {"title", std::move(title)}, {"token", "wiki:" + slug}};
}

// The offset..offset+limit slice of the items that pass `keep`, and how many
// pass in all.
template <class Item, class Keep, class Make>
std::uint64_t page_of(const std::vector<Item>& all, std::uint64_t offset, std::uint64_t limit, Keep keep, Make make,
                      json& items) {
  // Every kept item is counted, but only those whose match index lies in [offset, offset+limit)
  // are built. The test is written as `matching - offset < limit` so that offset+limit cannot
  // overflow. Example: offset 50, limit 50 and 120 matches emits matches 50..99 and returns 120.
  std::uint64_t matching = 0;
  for (const auto& item : all) {
    if (!keep(item)) continue;
    if (matching >= offset && matching - offset < limit) items.push_back(make(item));
    ++matching;
  }
  return matching;
}

// Returns an empty array when the reply is missing, is not an object or has no array under `key`.
// Each element goes through wiki_item, even one that is not an object.
json wiki_items_of(const std::optional<json>& reply, const char* key) {
  json items = json::array();
  if (!reply || !reply->is_object()) return items;
  const auto it = reply->find(key);
  if (it == reply->end() || !it->is_array()) return items;
  for (const auto& page : *it) items.push_back(wiki_item(page));
  return items;
}

// Items built by local_item and wiki_item always hold string "source" and "id", which get_ref
// needs. An item is complete only when all three files resolve. This may fetch the wiki's file
// list, and the result lands in the cache.
bool is_complete(PartFilesCache& cache, const json& item) {
  const PartFiles files =
      resolve_part_files(cache, item["source"].get_ref<const std::string&>(), item["id"].get_ref<const std::string&>());
  return files.symbol && files.footprint && files.glb;
}

}  // namespace

// Local always comes first and Public last. The "mine" tab appears only when the wiki reports a
// display name, and each organisation gets an "org:" tab.
json component_tabs(ManagerState& state) {
  const WhoAmI who = wiki_whoami(state.wiki);
  json tabs = json::array();
  tabs.push_back({{"key", "local"}, {"label", "Local"}, {"source", "local"}});
  if (!who.display_name.empty()) tabs.push_back({{"key", "mine"}, {"label", who.display_name}, {"source", "wiki"}});
  for (const auto& org : who.orgs) tabs.push_back({{"key", "org:" + org}, {"label", org}, {"source", "wiki"}});
  tabs.push_back({{"key", "public"}, {"label", "Public"}, {"source", "wiki"}});
  return {{"status", "ok"}, {"tabs", std::move(tabs)}};
}

json component_list(ManagerState& state, std::string_view query) {
  // A missing tab means "public". Any unrecognised tab also takes the final branch, but only the
  // exact "public" tab recomputes more and next there.
  const std::string tab = query_param(query, "tab").value_or("public");
  const std::uint64_t offset = parse_u64(query_param(query, "offset").value_or("")).value_or(0);
  // The limit is capped at kMostListItems. A limit of 0 passes and yields an empty page.
  const std::uint64_t limit =
      std::min(parse_u64(query_param(query, "limit").value_or("")).value_or(kDefaultLimit), kMostListItems);
  const std::string raw_search = query_param(query, "q").value_or("");
  // The lowercased form is used for matching here; the raw text is what goes to the wiki's search.
  const std::string search = unicode_lowercase(raw_search);
  // Only the exact value "1" turns the filter on.
  const bool complete_only = query_param(query, "complete") == "1";
  const WhoAmI who = wiki_whoami(state.wiki);

  json items = json::array();
  bool more = false;
  std::uint64_t next = saturating_add(offset, limit);
  if (tab == "local") {
    const auto matching = page_of(
        local_part_names(), offset, limit,
        [&](const std::string& name) { return unicode_lowercase(name).find(search) != std::string::npos; },
        local_item, items);
    // More exists when matches remain past offset+limit. Example: next 100 with 120 matches gives
    // true.
    more = next < matching;
  } else if (tab == "mine" || tab.starts_with("org:")) {
    const bool mine = tab == "mine";
    // The organisation name is whatever follows the four characters of "org:".
    const std::string org = mine ? std::string() : tab.substr(4);
    const auto matching = page_of(
        wiki_all_components(state.wiki), offset, limit,
        [&](const json& page) {
          const bool owned = mine ? has_string_member_equal(page, "author_name", who.display_name)
                                  : has_string_member_equal(page, "org_name", org);
          return owned && item_search_text(page, search);
        },
        wiki_item, items);
    more = next < matching;
  } else {
    // The public catalogue pages through the live wiki, which keeps its own
    // order; a search is sent without an offset.
    if (search.empty()) {
      items = wiki_items_of(fetch_wiki_json(wiki_url("/api/v1/pages?type=component&limit=" + std::to_string(limit) +
                                                     "&offset=" + std::to_string(offset))),
                            "pages");
    } else {
      // A search sends no offset and asks for at least kDefaultLimit results. Every offset of a
      // search therefore gets the same results.
      items = wiki_items_of(fetch_wiki_json(wiki_url("/api/v1/search?q=" + percent_encode(raw_search) +
                                                     "&type=component&limit=" +
                                                     std::to_string(std::max(limit, kDefaultLimit)))),
                            "results");
    }
    if (tab == "public") {
      const std::uint64_t count = items.size();
      // A full public page suggests more may follow. A search never reports more, and its next
      // stays at the same offset.
      more = search.empty() && count == limit;
      next = search.empty() ? saturating_add(offset, count) : offset;
    }
  }

  // The filter runs after paging. A page can therefore hold fewer than `limit` items while more
  // and next still count the unfiltered matches.
  if (complete_only) {
    json kept = json::array();
    for (auto& item : items) {
      if (is_complete(state.files, item)) kept.push_back(std::move(item));
    }
    items = std::move(kept);
  }
  return {{"items", std::move(items)}, {"more", more}, {"next", next}, {"status", "ok"}};
}

}  // namespace zelt::manage
