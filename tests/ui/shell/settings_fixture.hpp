/*
 * Lets tests drive the settings handlers through window callbacks and look at the commands they
 * send, without a real controller. The constructor connects the handlers to the pump fixture's
 * window, state, sender and clock. A test then usually applies a settings snapshot, sets window
 * properties, calls a callback and collects the commands of one type.
 */
#pragma once
// The pump fixture with the settings page's, launcher dialog's and binding dialog's handlers
// installed, and small builders for the settings and items they work on.

#include "pump_fixture.hpp"
#include "shell/settings_handlers.hpp"
#include "shell/settings_view.hpp"

namespace larkspan::ui::shell {

// The default root is the one test_item gives its items, so a launcher and an item built with
// defaults share a root.
inline records::LauncherInstallation test_launcher(std::string id, records::LauncherKind kind, std::string exe,
                                                   std::filesystem::path root = "/mc") {
  records::LauncherInstallation installation;
  installation.id = std::move(id);
  installation.kind = kind;
  installation.executable = std::move(exe);
  installation.working_dir = "/bin";
  installation.root = std::move(root);
  return installation;
}

inline records::Item test_item(std::string id, records::ItemKind kind, std::filesystem::path path,
                               std::optional<std::filesystem::path> game_dir = std::nullopt) {
  records::Item item;
  item.id = std::move(id);
  item.kind = kind;
  item.path = std::move(path);
  item.root = "/mc";
  item.game_dir = std::move(game_dir);
  return item;
}

class SettingsHandlers : public PumpFixture {
 protected:
  SettingsHandlers() {
    // The clock is a function reading now_ at each call, so a test that moves now_ is followed.
    install_settings_handlers(win_, HandlerParts{&win_, &state_, *sender_, nullptr, [this] { return now_; }});
  }

  // Two roots and a custom directory, two launchers (the second the default).
  static records::Settings two_roots_two_launchers() {
    // The custom directory stands between the roots on purpose: root index 1 is /mc2, while source
    // index 1 is /games/modded.
    records::Settings settings;
    settings.sources = {{"/mc", records::SourceKind::Root, {}},
                        {"/games/modded", records::SourceKind::Custom, {"/mc"}},
                        {"/mc2", records::SourceKind::Root, {}}};
    settings.launchers = {test_launcher("l1", records::LauncherKind::Pcl2, "/bin/pcl.exe"),
                          test_launcher("l2", records::LauncherKind::Hmcl, "/bin/hmcl.jar", "/mc2")};
    settings.default_launcher = "l2";
    return settings;
  }

  void apply(records::Settings settings) { refresh_all(win_, state(), std::move(settings)); }

  template <class T>
  std::vector<T> sent_of() {
    // Commands of other types are dropped, so a test that checks the order across types uses
    // sent() directly.
    std::vector<T> found;
    for (app::Command& command : sent()) {
      if (auto* one = std::get_if<T>(&command)) found.push_back(std::move(*one));
    }
    return found;
  }
};

}  // namespace larkspan::ui::shell
