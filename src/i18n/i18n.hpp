#pragma once
// Interface texts: every text is produced in Chinese (the message key, with its placeholders filled) and
// translated where it is shown, through the English table compiled into the program.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/english_table.hpp"
#include "i18n/regex.hpp"

namespace larkspan::i18n {

// A key of the table with placeholders, compiled to recognise texts formatted from it.
struct Template {
  std::string english_text;
  std::vector<bool> translate_flags;  // per placeholder of the key: its value is translated too
  std::vector<bool> list_flags;       // per placeholder of the key: its value is a list joined with "、"
  bool one_part = false;              // the key holds "{text}" and no "；": its text value is one part
  Regex pattern;
  std::uint64_t literal_len = 0;  // bytes of the key outside its placeholders
};

// The text to show. Chinese: `text` itself, except where it states a Windows fact (whole, or one of its
// lines), which shows the Linux fact, and the file readers' English messages in it, which read in
// Chinese. English: its English form (exact key, else the first matching
// template, else a known message with its causes after ": ", else part by part where the program joined
// parts with "；", else line by line), or `text` unchanged when the table has none; the table's Windows
// facts read as the Linux ones.
std::string translate(std::string_view text, bool english);

// The English translation of each line-feed-separated piece of `text`, joined with "\n".
std::string translate_lines(std::string_view text);

// Builds the table and the templates now unless they are built already.
void preload();

// The pattern `\{[^{}]*\}` that finds placeholders, compiled once.
const Regex& placeholder_regex();

// The templates of `table`, largest fixed text first; equal ones in the table's document order.
Result<std::vector<Template>> prepare_templates(const EnglishTable& table);

// The process-wide table and template list, each built once on first use (a build failure ends the program).
const EnglishTable& english_table();
const std::vector<Template>& template_list();

// `text` with its i-th placeholder (braces and all) replaced by the i-th value, by position; placeholders
// beyond the values become empty, values beyond the placeholders are dropped. A count placeholder of an
// English text, "{|file|files}", adds a space and the form for its count: "1 file", "0 files", "2 files".
std::string fill(std::string_view text, const std::vector<std::string>& values);
std::string fill(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace larkspan::i18n
