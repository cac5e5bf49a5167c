/*
 * Turns item records into the texts a content row shows, and into the key that ties a row to its
 * icon. A RowBuilder is made for one list and build is called for its items; kind, owner, size and
 * time go through memos, so a repeated text is translated once. The constructor reads the time
 * zone's rules, which the time formatting in build relies on.
 */
#include "shell/content_rows.hpp"

#include <QDateTime>

#include <charconv>
#include <ctime>

#include "i18n/i18n.hpp"
#include "paths/format.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

// The words are also the keys given to i18n::translate, so changing one here loses its translation
// unless the table changes too. A value outside the enumeration gives an empty text.
const char* kind_word(records::ItemKind kind) {
  switch (kind) {
    case records::ItemKind::World: return "存档";
    case records::ItemKind::Version: return "版本定义";
    case records::ItemKind::Instance: return "游戏目录";
    case records::ItemKind::ResourcePack: return "资源包";
    case records::ItemKind::Mod: return "模组";
    case records::ItemKind::ShaderPack: return "光影包";
    case records::ItemKind::DataPack: return "数据包";
  }
  return "";
}

namespace {

template <class Number>
void append_number(std::string& out, Number value) {
  // A 64-bit number needs at most 20 characters with its sign. to_chars writes no terminator, so
  // the end pointer it returns marks where the digits stop.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Escaping quotes and backslashes keeps the end of a quoted part unambiguous: a"b is written as
// "a\"b". Otherwise a file name holding a quote could imitate the start of the next part.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// ":None", or ":Some(" + the value written by `write` + ")".
template <class T, class Write>
void append_optional(std::string& out, const std::optional<T>& value, Write write) {
  if (!value) {
    out += ":None";
    return;
  }
  out += ":Some(";
  write(*value);
  out += ')';
}

// The caller has had the time zone's rules read (tzset).
std::string local_time_in_read_zone(int64_t ms) {
  // Within these bounds Qt's local time is the C library's (Qt asks the same function, after
  // re-reading the zone on every call); outside them Qt has rules of its own, so it answers itself.
  constexpr int64_t kSystemRangeMs = int64_t{0x7FFFFFFF} * 1000;
  tm local{};
  const auto seconds = static_cast<time_t>(ms / 1000);
  // Times before 1970 go to Qt: the division above rounds toward zero, so -1 ms would land in
  // second 0.
  if (ms < 0 || ms >= kSystemRangeMs || localtime_r(&seconds, &local) == nullptr) {
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    if (!time.isValid()) return "未知";
    const QDate date = time.date();
    // The text has room for four digits of year; a time past them is no date anyone wrote.
    if (date.year() < 0 || date.year() > 9999) return "未知";
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", date.year(), date.month(), date.day(), time.time().hour(),
                             time.time().minute())
        .toStdString();
  }
  char text[] = "0000-00-00 00:00";
  const auto put = [&](std::size_t at, int value, std::size_t width) {
    // Writes the digits from right to left and pads with zeros: put(5, 3, 2) sets '3' at index 6,
    // then '0' at index 5. The separators in the template stay untouched.
    for (std::size_t i = width; i-- > 0; value /= 10) text[at + i] = static_cast<char>('0' + value % 10);
  };
  // tm_year counts from 1900 and tm_mon from 0.
  put(0, local.tm_year + 1900, 4);
  put(5, local.tm_mon + 1, 2);
  put(8, local.tm_mday, 2);
  put(11, local.tm_hour, 2);
  put(14, local.tm_min, 2);
  return std::string(text, sizeof text - 1);
}

}  // namespace

// Id "w1" with time 1700, size 42 and nothing else gives w1:Some(1700):Some(42):None:None:None. A
// change in one of these parts gives a new key, so a picture kept under the old key no longer
// matches.
std::string icon_key(const records::ItemView& item) {
  std::string key;
  key.reserve(item.id.size() + 96);
  key += item.id;
  const auto number = [&](auto value) { append_number(key, value); };
  append_optional(key, item.modified_ms, number);
  append_optional(key, item.size, number);
  append_optional(key, item.preview_modified_ms, number);
  append_optional(key, item.icon, [&](std::string_view p) { append_quoted(key, paths::display_text_of_native(p)); });
  // An item without content metadata has no preview entry either.
  append_optional(key, item.preview_entry, [&](std::string_view entry) { append_quoted(key, entry); });
  return key;
}

std::string format_local_time(std::optional<int64_t> ms) {
  if (!ms) return "未知";
  // localtime_r need not read the zone rules itself, so they are read first, here on each call.
  tzset();
  return local_time_in_read_zone(*ms);
}

std::string join_texts(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

RowBuilder::RowBuilder(const MainWindow& win) : english_(win.text_global().english()) { tzset(); }

const QString& RowBuilder::translated(TextMemo& memo, std::string_view text) {
  // The lookup takes the string_view directly, so a text already known costs no new std::string.
  // References to the map's values stay valid when it grows, which makes the returned reference
  // usable after later insertions.
  auto found = memo.find(text);
  if (found == memo.end()) found = memo.emplace(std::string(text), plain_text(i18n::translate(text, english_))).first;
  return found->second;
}

ContentRowData RowBuilder::build(const records::ItemView& item, std::string_view key) {
  ContentRowData row;
  row.available = item.available;
  row.icon_key = plain_text(key);
  row.id = plain_text(item.id);
  // Indexed by the enumeration's value, so the kinds must be numbered from 0 without passing the
  // size of kItemKinds.
  QString& kind = kinds_[static_cast<std::size_t>(item.kind)];
  // A null QString marks a kind not translated yet.
  if (kind.isNull()) kind = plain_text(i18n::translate(kind_word(item.kind), english_));
  row.kind = kind;
  row.owner = translated(owners_, item.ownership);
  row.path = plain_text(paths::shown_name(paths::display_text_of_native(item.path)));
  row.size = translated(sizes_, format::size_text(item.size, item.size_complete));
  // The last time played wins over the modification time, which is used only when the former is
  // absent.
  const std::optional<int64_t> time = item.last_played_ms ? item.last_played_ms : item.modified_ms;
  row.time = translated(times_, time ? local_time_in_read_zone(*time) : "未知");
  const QString name = plain_text(paths::shown_name(item.name));
  row.title = item.favorite ? QStringLiteral("★ ") + name : name;
  return row;
}

}  // namespace larkspan::ui::shell
