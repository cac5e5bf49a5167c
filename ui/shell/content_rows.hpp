#pragma once
// The record of one content row, built from an item, and the key that names the row's icon.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/item.hpp"
#include "records/listed_items.hpp"
#include "window/content_rows_model.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

// The untranslated kind word: "存档", "版本定义", "游戏目录", ...
const char* kind_word(records::ItemKind kind);

// Id, modification time, size, preview time, icon path and preview entry joined by ":"; the optional
// parts as None or Some(...), so an absent value never equals a present one.
std::string icon_key(const records::ItemView& item);
inline std::string icon_key(const records::Item& item) { return icon_key(records::ItemView::of(item)); }

// "2024-03-07 09:05" in the computer's time zone; "未知" (untranslated) without a time or outside the
// calendar.
std::string format_local_time(std::optional<int64_t> ms);

// The texts one after another with `separator` between each two.
std::string join_texts(const std::vector<std::string>& texts, std::string_view separator);

// Tags as the tags field shows them: joined by ", ".
inline std::string join_tags(const std::vector<std::string>& tags) { return join_texts(tags, ", "); }

// Builds the rows of one list. The time zone and the language are read once, when the builder is
// made, and a text many rows share (kind, owner, size, time) is translated and converted once and
// shared by them.
class RowBuilder {
 public:
  explicit RowBuilder(const MainWindow& win);

  // The row of an item whose icon key is `key`. The check flag and the icon are the model's to keep,
  // so the row comes unticked and without a picture.
  ContentRowData build(const records::ItemView& item, std::string_view key);

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using TextMemo = std::unordered_map<std::string, QString, TextHash, std::equal_to<>>;

  const QString& translated(TextMemo& memo, std::string_view text);

  bool english_;
  std::array<QString, records::kItemKinds.size()> kinds_;
  TextMemo owners_;
  TextMemo sizes_;
  TextMemo times_;
};

}  // namespace larkspan::ui::shell
