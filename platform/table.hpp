#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/failure.hpp"

namespace tolvane {

/// A hash table keyed by strings, which are compared byte for byte. It yields its (key, value) entries in no
/// particular order, and two tables are equal when they hold the same entries.
template <class Value>
class Table {
 public:
  using Entry = std::pair<const std::string, Value>;

  Table() = default;
  Table(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
  }

  /// Inserts an entry, or replaces the value of the one with this key.
  void set(std::string key, Value value) { entries_.insert_or_assign(std::move(key), std::move(value)); }

  /// A copy of the value under the key. Raises `KeyError` "key not found: KEY" when there is none.
  [[nodiscard]] Value at(const std::string& key) const {
    const auto entry = entries_.find(key);
    if (entry == entries_.end()) throw KeyError{"key not found: " + key};
    return entry->second;
  }

  [[nodiscard]] bool contains(const std::string& key) const { return entries_.contains(key); }
  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] auto begin() const noexcept { return entries_.begin(); }
  [[nodiscard]] auto end() const noexcept { return entries_.end(); }

  /// Makes room for this many entries. The table grows beyond that as needed.
  void reserve(std::size_t count) { entries_.reserve(count); }

  bool operator==(const Table&) const = default;

 private:
  std::unordered_map<std::string, Value> entries_;
};

using StringTable = Table<std::string>;

/// How a string table compares its keys. Exact comparison is the only mode there is.
enum StringTableMode { modeCaseSensitive };

/// A new shared string table with these entries.
[[nodiscard]] inline std::shared_ptr<StringTable> newStringTable(
    StringTableMode /*mode*/, std::initializer_list<StringTable::Entry> entries = {}) {
  return std::make_shared<StringTable>(entries);
}

}  // namespace tolvane
