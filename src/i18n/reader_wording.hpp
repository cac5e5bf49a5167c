#pragma once
// The messages of the program's own file readers (the JSON reader, the NBT reader) are written in
// English, where they are made and stored (journals keep them as they were). Chinese shows its own
// wording for each of them wherever they stand in a longer text; English shows them as written.

#include <string>
#include <string_view>

namespace larkspan::i18n {

// `text` with each reader message (and a JSON position " at line L column C") in Chinese wording.
std::string chinese_reader_wording(std::string_view text);

}  // namespace larkspan::i18n
