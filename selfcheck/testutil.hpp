#pragma once

#include <algorithm>
#include <concepts>
#include <initializer_list>
#include <ranges>
#include <span>
#include <string_view>

namespace tolvane {

/// Whether the lists are equally long and every element of the first equals some element of the second. The lists
/// may be of different kinds, and either or both may be braced. Allocates nothing; quadratic, so for short lists.
///
/// Elements are not paired off, and callers rely on that: duplicates are not counted, so {1, 1, 2} has the same
/// contents as {1, 2, 2}, and the order of the arguments matters, as {1, 1, 2} against {1, 2, 3} is true and the
/// reverse is false.
template <std::ranges::contiguous_range First,
          std::ranges::contiguous_range Second = std::initializer_list<std::ranges::range_value_t<First>>>
  requires std::same_as<std::ranges::range_value_t<First>, std::ranges::range_value_t<Second>>
[[nodiscard]] bool sameContents(const First& first, const Second& second) {
  const auto occursInSecond = [&](const auto& wanted) {
    return std::ranges::any_of(second, [&](const auto& candidate) { return wanted == candidate; });
  };
  return std::ranges::size(first) == std::ranges::size(second) && std::ranges::all_of(first, occursInSecond);
}

template <std::ranges::contiguous_range Second>
[[nodiscard]] bool sameContents(std::initializer_list<std::ranges::range_value_t<Second>> first, const Second& second) {
  return sameContents(std::span{first}, second);
}

template <class Element>
  requires(!std::same_as<Element, const char*>)
[[nodiscard]] bool sameContents(std::initializer_list<Element> first, std::initializer_list<Element> second) {
  return sameContents(std::span{first}, std::span{second});
}

/// Two braced lists of string literals are compared by their texts, not their addresses.
[[nodiscard]] inline bool sameContents(std::initializer_list<std::string_view> first,
                                       std::initializer_list<std::string_view> second) {
  return sameContents(std::span{first}, std::span{second});
}

/// Runs the suite "testutil", which checks `sameContents` before another suite relies on it.
void runTestutilSuite();

}  // namespace tolvane
