#pragma once
// The toolkit's own colour scheme (text fields, buttons, scroll bars), light or dark, following the
// theme global.

#include <QPalette>

namespace larkspan::ui {

QPalette theme_palette(bool light);

// Sets the application palette from the flag now.
void apply_theme_palette(bool light);

}  // namespace larkspan::ui
