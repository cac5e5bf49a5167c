#pragma once
// The one message the program can show without a window: why start-up failed.

#include <string>

#include "records/error.hpp"

namespace larkspan::ui::shell {

// "无法启动：" and the error with its causes; never translated.
std::string startup_failure_text(const Error& error);

// What the error box shows: the language setting is not known before start-up ends, so the Chinese
// text and below it the English one.
std::string startup_failure_box_text(const Error& error);

// Writes the text to stderr and, when a display can be seen, shows it in an error box (caption
// "Larkspan", one OK button) and waits until it is dismissed.
void report_startup_failure(const Error& error);

}  // namespace larkspan::ui::shell
