/*
 * Keeps the live app's shared data in four independent stores, each guarded by its own mutex. A
 * loaded library is built into an immutable shared object and swapped in. Evaluations wait in
 * first-in, first-out order until the page takes them, and results wait until read, with the last
 * one read retained. The queue, the results and the console are each bounded by count and bytes,
 * and the oldest entries are dropped first. Warnings raised while a store's lock is held are
 * collected and written only after release, since append_console takes the console lock.
 */
#include "serve/app_state.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace zelt::serve {

void AppState::set_library(AppLibraryState state) {
  // Built before the lock is taken: only the pointer swap happens under it,
  // and the old library is freed after the lock is released.
  LoadedLibrary loaded{std::move(state), {}};
  loaded.state_json = library_state_json(loaded.state);
  auto shared = std::make_shared<const LoadedLibrary>(std::move(loaded));
  std::shared_ptr<const LoadedLibrary> previous;
  {
    const std::lock_guard lock(library_mutex_);
    previous = std::exchange(library_, std::move(shared));
  }
}

std::shared_ptr<const LoadedLibrary> AppState::library() const {
  const std::lock_guard lock(library_mutex_);
  return library_;
}

namespace {

std::string bytes_text(std::size_t bytes) {
  // 67108864 gives "64 MiB" and 1000 gives "1000 bytes": only exact multiples of 1 MiB are shown
  // in MiB.
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::uint64_t AppState::queue_eval(std::string code) {
  // The id is taken before the size check, so a dropped evaluation still uses up its number, and
  // the caller gets an id that never yields a result.
  const std::uint64_t id = next_eval_id_.fetch_add(1);
  // Code larger than the whole queue may hold goes alone: making room for
  // it would drop every other evaluation and then it too.
  if (code.size() > limits_.waiting_eval_bytes) {
    append_console("[warn] zelt-lbr: evaluation " + std::to_string(id) + " dropped unrun: larger than " +
                   bytes_text(limits_.waiting_eval_bytes));
    return id;
  }
  std::vector<std::string> warnings;
  {
    const std::lock_guard lock(queue_mutex_);
    // Counted in first, then trimmed from the front. Because the new code alone fits, the loop
    // always stops with it still queued.
    queue_bytes_ += code.size();
    queue_.push_back({id, std::move(code)});
    while (!queue_.empty() && (queue_.size() > kMostWaitingEvals || queue_bytes_ > limits_.waiting_eval_bytes)) {
      // When both bounds are exceeded, the count bound is the one named.
      const std::string bound = queue_.size() > kMostWaitingEvals ? std::to_string(kMostWaitingEvals)
                                                                  : bytes_text(limits_.waiting_eval_bytes);
      warnings.push_back("[warn] zelt-lbr: evaluation " + std::to_string(queue_.front().id) +
                         " dropped unrun: more than " + bound + " were waiting for the page");
      queue_bytes_ -= queue_.front().code.size();
      queue_.pop_front();
    }
  }
  for (auto& warning : warnings) append_console(std::move(warning));
  return id;
}

std::optional<PendingEval> AppState::take_pending_eval() {
  const std::lock_guard lock(queue_mutex_);
  if (queue_.empty()) return std::nullopt;
  PendingEval front = std::move(queue_.front());
  queue_.pop_front();
  queue_bytes_ -= front.code.size();
  return front;
}

void AppState::store_result(std::uint64_t id, std::string json_text) {
  // A result larger than all unread results may hold goes alone, so the
  // others are kept.
  if (json_text.size() > limits_.unread_result_bytes) {
    append_console("[warn] zelt-lbr: result of evaluation " + std::to_string(id) + " dropped unread: larger than " +
                   bytes_text(limits_.unread_result_bytes));
    return;
  }
  std::vector<std::string> warnings;
  {
    const std::lock_guard lock(results_mutex_);
    // A second result for the same id replaces the text in place and keeps its position in the age
    // order. The byte count swaps the old size for the new one.
    const auto same = std::find_if(unread_results_.begin(), unread_results_.end(),
                                   [id](const auto& entry) { return entry.first == id; });
    unread_bytes_ += json_text.size();
    if (same != unread_results_.end()) {
      unread_bytes_ -= same->second.size();
      same->second = std::move(json_text);
    } else {
      unread_results_.emplace_back(id, std::move(json_text));
    }
    while (!unread_results_.empty() &&
           (unread_results_.size() > kMostWaitingEvals || unread_bytes_ > limits_.unread_result_bytes)) {
      const std::string bound = unread_results_.size() > kMostWaitingEvals ? std::to_string(kMostWaitingEvals)
                                                                            : bytes_text(limits_.unread_result_bytes);
      warnings.push_back("[warn] zelt-lbr: result of evaluation " + std::to_string(unread_results_.front().first) +
                         " dropped unread: more than " + bound + " were waiting");
      unread_bytes_ -= unread_results_.front().second.size();
      unread_results_.pop_front();
    }
  }
  for (auto& warning : warnings) append_console(std::move(warning));
}

std::optional<std::string> AppState::read_result(std::uint64_t id) {
  const std::lock_guard lock(results_mutex_);
  const auto found = std::find_if(unread_results_.begin(), unread_results_.end(),
                                  [id](const auto& entry) { return entry.first == id; });
  // Reading moves the entry from the unread list into last_read_, so its bytes stop counting.
  // Asking again for the same id is answered from last_read_ until another id is read.
  if (found != unread_results_.end()) {
    unread_bytes_ -= found->second.size();
    last_read_ = std::move(*found);
    unread_results_.erase(found);
  }
  if (last_read_ && last_read_->first == id) return last_read_->second;
  return std::nullopt;
}

void AppState::append_console(std::string line) {
  // With a 4-byte limit and "abc€" (a b c E2 82 AC), byte 4 is a continuation byte. The cut moves
  // back to 3, where E2 starts a character, and the line becomes "abc".
  if (line.size() > limits_.console_bytes) {
    // Cut at a character boundary, so the line stays UTF-8.
    std::size_t cut = limits_.console_bytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line.resize(cut);
  }
  const std::lock_guard lock(console_mutex_);
  console_bytes_ += line.size();
  console_.push_back(std::move(line));
  // A line cut to the limit fits alone, so the loop stops before the deque is empty.
  while (console_.size() > kConsoleLines || console_bytes_ > limits_.console_bytes) {
    console_bytes_ -= console_.front().size();
    console_.pop_front();
  }
}

std::vector<std::string> AppState::console_lines() const {
  const std::lock_guard lock(console_mutex_);
  return {console_.begin(), console_.end()};
}

}  // namespace zelt::serve
