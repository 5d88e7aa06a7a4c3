/*
 * Holds the construction and the typed reads of `Value`, which wraps a variant. An object is a
 * vector of members in document order, and its constructor removes repeated keys, so a linear
 * search finds the one member with a key. Small objects are compared pairwise, and the rest are
 * sorted by key hash. Reads of the wrong kind give a default, except that `find` raises.
 */
#include "platform/json/value.hpp"

#include <algorithm>
#include <compare>
#include <functional>
#include <utility>

#include "platform/failure.hpp"

namespace tolvane::json {
namespace {

/// True of most objects, and cheaper to find out than sorting.
bool hasFewDistinctKeys(const Object& members) {
  constexpr std::size_t few = 8;
  // False means only that sorting must decide, not that a key repeats.
  if (members.size() > few) return false;
  for (auto member = members.begin(); member != members.end(); ++member) {
    // Searches just the members before this one and returns `member` itself if the key is new.
    // Eight members cost at most 28 comparisons.
    if (std::ranges::find(members.begin(), member, member->key, &Member::key) != member) return false;
  }
  return true;
}

struct Occurrence {
  std::size_t hash;  // First, so that most comparisons end here.
  // Points into the member's key, so the members must stay in place while this is in use.
  std::string_view key;
  // Compared last, so that equal keys end up in document order, as the backward pass requires.
  std::size_t position;

  std::strong_ordering operator<=>(const Occurrence&) const = default;
};

/// Equal keys are brought together by sorting: a hash table could be made quadratic by keys chosen to collide.
Object withUniqueKeys(Object members) {
  if (hasFewDistinctKeys(members)) return members;

  std::vector<Occurrence> occurrences;
  occurrences.reserve(members.size());
  for (const Member& member : members) {
    occurrences.push_back({std::hash<std::string>{}(member.key), member.key, occurrences.size()});
  }
  std::ranges::sort(occurrences);

  // Going backwards hands each key's last value down to its first occurrence.
  std::vector<bool> isRepeat(members.size());
  // An empty object has returned above, so the subtraction cannot wrap. With one key at positions
  // 0, 2 and 5, the value moves from 5 to 2 and then to 0, and 2 and 5 are marked.
  for (std::size_t i = occurrences.size() - 1; i > 0; --i) {
    const Occurrence& earlier = occurrences[i - 1];
    const Occurrence& later = occurrences[i];
    if (earlier.hash != later.hash || earlier.key != later.key) continue;
    members[earlier.position].value = std::move(members[later.position].value);
    isRepeat[later.position] = true;
  }
  // Each member is tested before another is moved onto it, so its address still gives its original
  // index.
  std::erase_if(members,
                [&](const Member& member) { return isRepeat[static_cast<std::size_t>(&member - members.data())]; });
  return members;
}

}  // namespace

Value::Value(std::int64_t integer) : data_{integer} {}
Value::Value(Real real) : data_{std::move(real)} {}
Value::Value(Text text) : data_{text ? Data{std::move(*text)} : Data{}} {}
Value::Value(Array elements) : data_{std::move(elements)} {}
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
  // The span views this value's own array and must not outlive it.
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
