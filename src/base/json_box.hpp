#pragma once
// One JSON value of any shape, held behind a pointer so that a record can
// carry it while the files that only pass the record around never compile
// nlohmann/json: only those that make or read the value include it.
#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace zelt {

class JsonBox {
 public:
  JsonBox();  // null
  JsonBox(nlohmann::json value);  // NOLINT(google-explicit-constructor): filled from values
  JsonBox(const JsonBox& other);
  JsonBox(JsonBox&& other) noexcept;
  JsonBox& operator=(const JsonBox& other);
  JsonBox& operator=(JsonBox&& other) noexcept;
  ~JsonBox();

  nlohmann::json& operator*() { return *value_; }
  const nlohmann::json& operator*() const { return *value_; }
  nlohmann::json* operator->() { return value_.get(); }
  const nlohmann::json* operator->() const { return value_.get(); }

  friend bool operator==(const JsonBox& a, const JsonBox& b);

 private:
  std::unique_ptr<nlohmann::json> value_;  // never null, also after a move
};

}  // namespace zelt
