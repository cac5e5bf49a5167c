#pragma once
// The rule set every record reader follows: an object with its keys in any order, unknown keys skipped
// with their values, a repeated key refused, required keys checked in declaration order after the
// closing brace, null for an optional value meaning absent.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/error.hpp"
#include "records/json_reader.hpp"

namespace larkspan::records::detail {

template <std::size_t N, class ReadField>
Status read_struct(JsonReader& reader, std::string_view expected, const std::array<std::string_view, N>& keys,
                   const std::array<bool, N>& required, ReadField&& read_field) {
  if (auto s = reader.begin_object(expected); !s) return s;
  std::array<bool, N> seen{};
  std::string scratch;
  // Records are usually written with their keys in declaration order: the search starts after the
  // key found last and wraps around.
  std::size_t next = 0;
  for (;;) {
    auto key = reader.next_key_view(scratch);
    if (!key) return key.error();
    if (!key->has_value()) break;
    std::size_t index = N;
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t i = next + k < N ? next + k : next + k - N;
      if (keys[i] == **key) {
        index = i;
        next = i + 1 < N ? i + 1 : 0;
        break;
      }
    }
    if (index == N) {
      if (auto s = reader.skip_value(); !s) return s;
      continue;
    }
    if (seen[index]) return reader.duplicate_field(keys[index]);
    seen[index] = true;
    if (Status s = read_field(index); !s) return s;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (required[i] && !seen[i]) return reader.missing_field(keys[i]);
  }
  return {};
}

template <class T>
Status assign(Result<T> result, T& out) {
  if (!result) return result.error();
  out = std::move(*result);
  return {};
}

// Null gives an absent value; anything else is read with `read` (which returns a Result).
template <class T, class Read>
Status read_optional(JsonReader& reader, std::optional<T>& out, Read&& read) {
  auto is_null = reader.take_null();
  if (!is_null) return is_null.error();
  if (*is_null) {
    out.reset();
    return {};
  }
  auto value = read();
  if (!value) return value.error();
  out = std::move(*value);
  return {};
}

// An array whose elements are read one by one with `read_element` (which returns a Result<T>).
template <class T, class ReadElement>
Result<std::vector<T>> read_sequence(JsonReader& reader, ReadElement&& read_element) {
  if (auto s = reader.begin_array("a sequence"); !s) return s.error();
  std::vector<T> items;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return more.error();
    if (!*more) break;
    auto item = read_element();
    if (!item) return item.error();
    items.push_back(std::move(*item));
  }
  return items;
}

inline Result<std::vector<std::string>> read_string_list(JsonReader& reader) {
  return read_sequence<std::string>(reader, [&] { return reader.read_string(); });
}

// The expected part of an unknown-variant message: "`A`", "`A` or `B`", "one of `A`, `B`, `C`".
inline std::string expected_variants(std::span<const std::string_view> names) {
  if (names.size() == 1) return "`" + std::string(names[0]) + "`";
  if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  std::string text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += "`" + std::string(names[i]) + "`";
  }
  return text;
}

inline Error unknown_variant(std::string_view found, std::span<const std::string_view> names) {
  return Error("unknown variant `" + std::string(found) + "`, expected " + expected_variants(names));
}

// Reads an enum from its variant name: a string naming a variant exactly; the error carries the position
// after the string.
template <class Enum, class Match>
Result<Enum> read_variant(JsonReader& reader, std::string_view expected, Match&& match) {
  auto name = reader.read_string(expected);
  if (!name) return name.error();
  auto value = match(*name);
  if (!value) return reader.error(value.error().message());
  return *value;
}

}  // namespace larkspan::records::detail
