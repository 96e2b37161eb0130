/*
 * Reaches the wiki through child processes: `curl` for REST pages and files, and `zelt-wiki` for
 * the identity. Each child's timeout is cut down to what the current thread's budget leaves.
 * WikiTimeBudget sets and clears a thread-local deadline, which time_left and wiki_time_spent
 * read. The component list and the identity are stored in WikiCaches under separate mutexes;
 * results gathered after the budget ran out are returned but not stored.
 */
#include "manage/wiki_client.hpp"

#include <nlohmann/json.hpp>

#include "base/json_value.hpp"
#include "base/spawn.hpp"
#include "base/text.hpp"
#include "manage/request_target.hpp"

namespace zelt::manage {
namespace {

// curl ends itself after 12 seconds; this only guards against a stand-in
// `curl` or `zelt-wiki` that never ends, which would stall every request.
constexpr int kChildTimeoutMs = 30'000;
// Paging stops at this many pages even when "total" says there are more.
constexpr std::size_t kMostPages = 5000;
constexpr std::chrono::milliseconds kCurlMaxTime{12'000};

using Clock = std::chrono::steady_clock;
// Set by the WikiTimeBudget constructor and cleared by its destructor. While it is empty no budget
// runs, and each child gets its full ceiling.
thread_local std::optional<Clock::time_point> tls_wiki_deadline;

// What a child may still take: its own ceiling, or less when a request's
// budget is running; nothing once that is spent.
std::optional<std::chrono::milliseconds> time_left(std::chrono::milliseconds ceiling) {
  if (!tls_wiki_deadline) return ceiling;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*tls_wiki_deadline - Clock::now());
  // With a ceiling of 30000 ms and 4000 ms left, the result is 4000; with zero or less left, the
  // result is nothing.
  if (left.count() <= 0) return std::nullopt;
  return std::min(left, ceiling);
}

// Gives null for a non-object or a missing key, so nested lookups can be chained without throwing.
const nlohmann::json* member(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace

WikiTimeBudget::WikiTimeBudget(std::chrono::milliseconds budget) { tls_wiki_deadline = Clock::now() + budget; }
WikiTimeBudget::~WikiTimeBudget() { tls_wiki_deadline.reset(); }

bool wiki_time_spent() { return tls_wiki_deadline && Clock::now() >= *tls_wiki_deadline; }

std::string wiki_url(std::string_view path) {
  std::string url(kWikiBase);
  url += path;
  return url;
}

std::string wiki_files_path(std::string_view id) { return "/api/v1/pages/" + percent_encode(id) + "/files"; }

std::optional<std::string> curl_get(const std::string& url) {
  const auto child_time = time_left(std::chrono::milliseconds(kChildTimeoutMs));
  if (!child_time) return std::nullopt;
  SpawnOptions options;
  options.timeout_ms = static_cast<int>(child_time->count());
  // curl's own limit is the smaller of the time left and 12 s, so curl normally stops before the
  // process timeout ends it.
  const auto curl_time = std::min(*child_time, kCurlMaxTime);
  std::string max_time = std::to_string(curl_time.count() / 1000);
  // Seconds with a three-digit fraction. 4500 ms gives "4.500"; 1050 ms gives "1.050", because 50
  // + 1000 is "1050" and "050" is kept; 12000 ms gives "12".
  if (curl_time.count() % 1000 != 0) max_time += "." + std::to_string(curl_time.count() % 1000 + 1000).substr(1);
  // Without --globoff curl reads "[1-4]" or "{a,b}" in a URL (from an id or
  // a file name) as a pattern and fetches every URL it spells.
  auto run = run_process({"curl", "-s", "-L", "--max-time", max_time, "--globoff", url}, options);
  if (!run || run->timed_out || run->exit_code != 0 || run->out.empty()) return std::nullopt;
  return std::move(run->out);
}

std::optional<std::string> wiki_download_file(std::string_view id, std::string_view name) {
  std::string path = wiki_files_path(id);
  // The name follows the encoded id exactly as given.
  path.append("/").append(name);
  auto bytes = curl_get(wiki_url(path));
  if (!bytes) return std::nullopt;
  return utf8_lossy(*bytes);
}

std::optional<nlohmann::json> fetch_wiki_json(const std::string& url) {
  const auto bytes = curl_get(url);
  if (!bytes) return std::nullopt;
  auto parsed = read_json_value(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Asks for 200 pages at a time, using the count already gathered as the offset. With a total of
// 450, offsets 0, 200 and 400 are requested, and 450 >= 450 ends the loop. A missing or
// non-unsigned "total" counts as 0, so only one page is read. The lock is not held while fetching,
// so two threads can both fetch, and the last one to finish is stored.
std::vector<nlohmann::json> wiki_all_components(WikiCaches& caches) {
  {
    const std::lock_guard lock(caches.pages_lock);
    if (caches.pages) return *caches.pages;
  }
  std::vector<nlohmann::json> gathered;
  for (;;) {
    const auto reply = fetch_wiki_json(
        wiki_url("/api/v1/pages?type=component&limit=200&offset=" + std::to_string(gathered.size())));
    // A failed page ends paging; the pages gathered so far are kept.
    if (!reply) break;
    std::size_t count = 0;
    if (const auto* pages = member(*reply, "pages"); pages && pages->is_array()) {
      count = pages->size();
      gathered.insert(gathered.end(), pages->begin(), pages->end());
    }
    std::uint64_t total = 0;
    if (const auto* value = member(*reply, "total"); value && value->is_number_unsigned()) {
      total = value->get<std::uint64_t>();
    }
    if (count == 0 || gathered.size() >= total || gathered.size() >= kMostPages) break;
  }
  // A list cut short by a spent budget is returned but not cached, so a later request fetches it
  // again.
  if (wiki_time_spent()) return gathered;
  const std::lock_guard lock(caches.pages_lock);
  caches.pages = gathered;
  return gathered;
}

WhoAmI wiki_whoami(WikiCaches& caches) {
  {
    const std::lock_guard lock(caches.whoami_lock);
    if (caches.whoami) return *caches.whoami;
  }
  WhoAmI who;
  const auto child_time = time_left(std::chrono::milliseconds(kChildTimeoutMs));
  // With no time left, an empty identity is returned and nothing is cached.
  if (!child_time) return who;
  SpawnOptions options;
  options.timeout_ms = static_cast<int>(child_time->count());
  const auto run = run_process({"zelt-wiki", "whoami", "--json"}, options);
  // A timeout caused by the spent budget is not cached. A timeout at the 30 s ceiling falls
  // through, and whatever output arrived is read and cached.
  if (run && run->timed_out && wiki_time_spent()) return who;
  if (run) {
    if (const auto parsed = read_json_value(run->out); parsed) {
      const auto* data = member(*parsed, "data");
      const auto* user = data ? member(*data, "user") : nullptr;
      // A missing level or a non-string name leaves display_name empty; an org without a string
      // name is skipped.
      if (const auto* name = user ? member(*user, "displayName") : nullptr; name && name->is_string()) {
        who.display_name = name->get<std::string>();
      }
      if (const auto* orgs = data ? member(*data, "orgs") : nullptr; orgs && orgs->is_array()) {
        for (const auto& org : *orgs) {
          if (const auto* name = member(org, "name"); name && name->is_string()) who.orgs.push_back(name->get<std::string>());
        }
      }
    }
  }
  const std::lock_guard lock(caches.whoami_lock);
  caches.whoami = who;
  return who;
}

}  // namespace zelt::manage
