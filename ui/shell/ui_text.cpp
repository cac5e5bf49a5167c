/*
 * Turns UTF-8 text into a QString, either as it stands or translated for the language the window's
 * text global has now.
 */
#include "shell/ui_text.hpp"

#include "i18n/i18n.hpp"

namespace larkspan::ui::shell {

QString ui_text(const MainWindow& win, std::string_view text) {
  return plain_text(i18n::translate(text, win.text_global().english()));
}

QString plain_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace larkspan::ui::shell
