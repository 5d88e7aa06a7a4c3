#include "platform/json/value.hpp"

#include <algorithm>
#include <bit>
#include <functional>

#include "platform/failure.hpp"

namespace tolvane::json {
namespace {

/// Up to this many members, comparing keys is cheaper than hashing them.
constexpr std::size_t fewMembers = 8;

/// Merges each member into the first one with its key, in place. Given a key and the position that a new member would
/// take, `firstPosition` answers where that key already stands, or else that position.
void mergeRepeatedKeys(Object& members, std::invocable<std::string_view, std::size_t> auto firstPosition) {
  std::size_t kept = 0;
  for (Member& member : members) {
    const std::size_t position = firstPosition(member.key, kept);
    if (position == kept) ++kept;
    if (&members[position] != &member) members[position] = std::move(member);
  }
  members.resize(kept);
}

Object withUniqueKeys(Object members) {
  if (members.size() <= fewMembers) {
    mergeRepeatedKeys(members, [&](std::string_view key, std::size_t next) {
      std::size_t position = 0;
      while (position < next && members[position].key != key) ++position;
      return position;
    });
    return members;
  }

  // A hash index of positions, probed linearly and never more than half full.
  constexpr std::size_t vacant = SIZE_MAX;
  std::vector<std::size_t> slots(std::bit_ceil(2 * members.size()), vacant);
  mergeRepeatedKeys(members, [&](std::string_view key, std::size_t next) {
    for (std::size_t probe = std::hash<std::string_view>{}(key);; ++probe) {
      std::size_t& slot = slots[probe & (slots.size() - 1)];
      if (slot == vacant) return slot = next;
      if (members[slot].key == key) return slot;
    }
  });
  return members;
}

}  // namespace

Value::Value(Object members) : data_{withUniqueKeys(std::move(members))} {}

std::string Value::asText(std::string_view fallback) const {
  const auto* text = std::get_if<std::string>(&data_);
  return text ? *text : std::string{fallback};
}

bool Value::asFlag(bool fallback) const noexcept {
  const auto* flag = std::get_if<bool>(&data_);
  return flag ? *flag : fallback;
}

std::span<const Value> Value::elements() const noexcept {
  const auto* array = std::get_if<Array>(&data_);
  return array ? *array : std::span<const Value>{};
}

std::span<const Member> Value::members() const noexcept {
  const auto* object = std::get_if<Object>(&data_);
  return object ? *object : std::span<const Member>{};
}

const Value* Value::find(std::string_view key) const {
  const auto* object = std::get_if<Object>(&data_);
  if (!object) throw AssertionError{"node.kind == JObject "};
  const auto member = std::ranges::find(*object, key, &Member::key);
  return member == object->end() ? nullptr : &member->value;
}

}  // namespace tolvane::json
