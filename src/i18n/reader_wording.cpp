#include "i18n/reader_wording.hpp"

#include <utility>

namespace larkspan::i18n {

namespace {

// Longer messages first, so that none is replaced inside another.
constexpr std::pair<std::string_view, std::string_view> kWording[] = {
    {"control character (\\u0000-\\u001F) found while parsing a string", "字符串中含有控制字符"},
    {"NBT data looks gzip-compressed", "NBT 数据仍是 gzip 压缩格式"},
    {"unexpected end of NBT data", "NBT 数据意外结束"},
    {"invalid UTF-8 in string", "字符串中含有无效的 UTF-8"},
    {"trailing characters", "JSON 之后还有多余字符"},
    {"key must be a string", "键必须是字符串"},
    {"expected `,` or `}`", "此处应为“,”或“}”"},
    {"expected `,` or `]`", "此处应为“,”或“]”"},
    {"expected value", "此处应为 JSON 值"},
    {"expected `:`", "此处应为“:”"},
    {"trailing comma", "多余的逗号"},
    {"invalid number", "无效的数字"},
    {"invalid escape", "无效的转义"},
    {"negative NBT length", "NBT 长度为负"},
    {"unknown NBT tag type", "未知的 NBT 标签类型"},
    {"not an integer tag", "不是整数标签"},
};

// A plain range test also holds for the negative char values that UTF-8 bytes can have, where
// std::isdigit would be undefined.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// " at line L column C" -> "（第 L 行第 C 列）"; other text unchanged.
std::string reword_positions(std::string text) {
  static constexpr std::string_view kLine = " at line ";
  static constexpr std::string_view kColumn = " column ";
  std::size_t from = 0;
  while ((from = text.find(kLine, from)) != std::string::npos) {
    std::size_t at = from + kLine.size();
    const std::size_t line_start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    const std::string line = text.substr(line_start, at - line_start);
    if (line.empty() || text.compare(at, kColumn.size(), kColumn) != 0) {
      from += kLine.size();
      continue;
    }
    at += kColumn.size();
    const std::size_t column_start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    const std::string column = text.substr(column_start, at - column_start);
    if (column.empty()) {
      from += kLine.size();
      continue;
    }
    const std::string chinese = "（第 " + line + " 行第 " + column + " 列）";
    // The replaced range runs from the space before "at" through the last column digit, so
    // whatever follows the position stays in place.
    text.replace(from, at - from, chinese);
    from += chinese.size();
  }
  return text;
}

}  // namespace

std::string chinese_reader_wording(std::string_view input) {
  std::string text(input);
  // Only texts that carry one of the messages are touched; the common case returns at once.
  bool any = false;
  for (const auto& [english, chinese] : kWording) any = any || text.find(english) != std::string::npos;
  if (!any) return text;
  for (const auto& [english, chinese] : kWording) {
    // Every occurrence is replaced, and each search resumes after the inserted Chinese so that it
    // is not scanned again for the same message.
    for (std::size_t at = text.find(english); at != std::string::npos; at = text.find(english, at + chinese.size())) {
      text.replace(at, english.size(), chinese);
    }
  }
  return reword_positions(std::move(text));
}

}  // namespace larkspan::i18n
