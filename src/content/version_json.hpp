#pragma once
// A version definition (the JSON file in a folder under `versions`): its id, the version it builds
// on and the mod loader it installs, recognised from its library names and game arguments.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "content/metadata_json.hpp"

namespace larkspan::content {

// Largest version JSON read.
inline constexpr std::uint64_t kVersionJsonCap = 4 * 1024 * 1024;

inline constexpr std::string_view kVersionJsonRead = "版本 JSON；游戏目录关联由实际内容或用户指定确认";

struct VersionSummary {
  std::string metadata_status;
  std::optional<std::string> version_id;
  std::optional<std::string> game_version;
  std::optional<std::string> loader;
};

// The `name` strings of the elements of a `libraries` array, in array order, borrowed from the
// parsed document. Elements that are not objects or have no string `name` are skipped; anything
// but an array (or nothing) yields no names.
class LibraryNames {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    iterator() = default;
    iterator(JsonValue::array_t::const_iterator at, JsonValue::array_t::const_iterator end) : at_(at), end_(end) {
      skip();
    }
    std::string_view operator*() const { return name_of(*at_); }
    iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    static const JsonValue* name_node(const JsonValue& element) {
      if (!element.is_object()) return nullptr;
      const auto name = element.find("name");
      return name != element.end() && name->is_string() ? &*name : nullptr;
    }
    static std::string_view name_of(const JsonValue& element) {
      return name_node(element)->get_ref<const JsonValue::string_t&>();
    }
    void skip() {
      while (at_ != end_ && name_node(*at_) == nullptr) ++at_;
    }
    JsonValue::array_t::const_iterator at_{};
    JsonValue::array_t::const_iterator end_{};
  };

  explicit LibraryNames(const JsonValue* libraries)
      : libraries_(libraries != nullptr && libraries->is_array() ? &libraries->get_ref<const JsonValue::array_t&>()
                                                                 : nullptr) {}
  iterator begin() const { return libraries_ ? iterator(libraries_->cbegin(), libraries_->cend()) : iterator(); }
  iterator end() const { return libraries_ ? iterator(libraries_->cend(), libraries_->cend()) : iterator(); }

 private:
  const JsonValue::array_t* libraries_;
};

inline LibraryNames library_names(const JsonValue* libraries) { return LibraryNames(libraries); }

// The loader named by the first rule that some library name (of `libraries`) or game argument (of
// `arguments`, the version's "arguments" object) matches, or nothing.
std::optional<std::string> detect_loader(const JsonValue* libraries, const JsonValue* arguments);

// Reads the version JSON at `path` (at most 4 MiB). Never fails: a file that cannot be read or
// parsed gives a summary whose status names the problem.
VersionSummary read_version_json(const std::filesystem::path& path);

// The summary of version JSON bytes already read.
VersionSummary summarize_version_json(std::string_view bytes);

// The summary of a version JSON that could not be read or parsed: `message` is the error's own message.
VersionSummary unreadable_version_json(std::string_view message);

}  // namespace larkspan::content
