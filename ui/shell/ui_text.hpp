#pragma once
// Texts the shell computes, translated into the window's current language before they are shown.

#include <QString>

#include <string_view>

#include "window/main_window.hpp"

namespace larkspan::ui::shell {

// The text in the language of the window's text global (English table when English is on).
QString ui_text(const MainWindow& win, std::string_view text);

// Untranslated: names, ids, paths.
QString plain_text(std::string_view text);

}  // namespace larkspan::ui::shell
