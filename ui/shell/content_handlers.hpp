#pragma once
// The handlers of the content page's callbacks: choosing an item, ticks, the list keys, the row menu,
// the detail panel's reveal, copy and save, and the row icons.

#include <QPointer>

#include <memory>

#include "app/commands.hpp"
#include "app/image_loader.hpp"
#include "shell/icon_cache.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

inline constexpr std::size_t kCheckAllLimit = 256;

struct ContentParts {
  QPointer<MainWindow> win;
  UiStateCell* state = nullptr;
  app::CommandSender commands;
  std::shared_ptr<IconCacheCell> icons;
};

// Installs the handlers and hands the icon cache to the interface state for the pump.
void install_content_handlers(MainWindow& win, const ContentParts& parts);

// A page change forgets the selected item and the ticks.
void clear_content_selection(UiState& state);

// The tags typed into the tags field: cut at "," and "，", trimmed, empty pieces dropped, in order.
std::vector<std::string> split_tags(const QString& text);

}  // namespace larkspan::ui::shell
