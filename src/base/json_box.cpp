/*
 * Boxes one nlohmann::json value on the heap: a copy duplicates the value, equality compares the
 * values, and every member keeps the pointer set.
 */
#include "base/json_box.hpp"

#include <utility>

#include <nlohmann/json.hpp>

namespace zelt {

JsonBox::JsonBox() : value_(std::make_unique<nlohmann::json>()) {}
JsonBox::JsonBox(nlohmann::json value) : value_(std::make_unique<nlohmann::json>(std::move(value))) {}
JsonBox::JsonBox(const JsonBox& other) : value_(std::make_unique<nlohmann::json>(*other.value_)) {}
// A fresh null value is made first and then swapped in, so the moved-from box still holds a null
// value and can be used or destroyed.
JsonBox::JsonBox(JsonBox&& other) noexcept : value_(std::make_unique<nlohmann::json>()) {
  value_.swap(other.value_);
}
JsonBox& JsonBox::operator=(const JsonBox& other) {
  *value_ = *other.value_;
  return *this;
}
JsonBox& JsonBox::operator=(JsonBox&& other) noexcept {
  value_.swap(other.value_);
  return *this;
}
JsonBox::~JsonBox() = default;

bool operator==(const JsonBox& a, const JsonBox& b) { return *a.value_ == *b.value_; }

}  // namespace zelt
