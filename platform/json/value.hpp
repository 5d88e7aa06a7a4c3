#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text.hpp"

namespace tolvane::json {

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

/// A floating-point number, kept as the JSON literal it was read from, so that no size is out of range.
struct Real {
  std::string literal;
};

/// A JSON value and everything inside it. The typed reads never fail: on a value of another kind they give a default.
class Value {
 public:
  /// Null.
  Value() = default;
  /// A template, so that neither a pointer nor a number converts to a flag on its way in.
  Value(std::same_as<bool> auto flag) : data_{flag} {}
  Value(std::int64_t integer);
  Value(Real real);
  /// A string, or null for an absent text.
  Value(Text text);
  Value(Array elements);
  /// Where a key repeats, the member keeps the position of its first occurrence and gets the value of its last.
  Value(Object members);

  [[nodiscard]] std::string asText(std::string_view fallback = "") const;
  [[nodiscard]] bool asFlag(bool fallback = false) const noexcept;
  /// None unless this is an array.
  [[nodiscard]] std::span<const Value> elements() const noexcept;
  /// In document order; none unless this is an object.
  [[nodiscard]] std::span<const Member> members() const noexcept;

  /// The value of the member with exactly this key, or a null pointer. Takes time linear in the number of members.
  /// Raises `AssertionError` "node.kind == JObject " unless this is an object.
  [[nodiscard]] const Value* find(std::string_view key) const;

  /// Calls the visitor with what this holds: `nullptr`, a `bool`, a `std::int64_t`, a `Real`, a `std::string`, an
  /// `Array` or an `Object`.
  void visit(auto&& visitor) const { std::visit(visitor, data_); }

 private:
  using Data = std::variant<std::nullptr_t, bool, std::int64_t, Real, std::string, Array, Object>;
  Data data_;
};

struct Member {
  std::string key;
  Value value;
};

}  // namespace tolvane::json
