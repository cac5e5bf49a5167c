// The platform the toolkit will open is checked first, in the toolkit's place: a Wayland session whose
// compositor cannot be reached falls back to its X display, and a platform without a plugin is named.
#include "shell/display.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "fake_environment.hpp"
#include "support/virtual_x_server.hpp"

namespace larkspan::ui::shell {
namespace {

// The returned check owns its set of names through the init-capture, so it stays valid after this
// call; a name counts only on an exact match.
PluginCheck plugins(std::set<std::string> installed) {
  return [installed = std::move(installed)](const std::string& platform) { return installed.contains(platform); };
}

// Folds success and failure into one string so a table row needs a single expected value. The
// "usable: " prefix keeps a platform name apart from an error chain.
std::string outcome(const Result<UsableDisplay>& checked) {
  return checked.ok() ? "usable: " + checked.value().platform : checked.error().chain();
}

TEST(DisplayPlatforms, AWaylandSessionOutsideGnomeTriesWaylandThenX) {
  using List = std::vector<std::string>;
  EXPECT_EQ(display_platforms(fake_environment({{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}})),
            (List{"wayland", "xcb"}));
  // The same Wayland session yields X alone once the desktop is GNOME, so the desktop decides here
  // and not the session type.
  EXPECT_EQ(display_platforms(fake_environment({{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "GNOME"}})),
            List{"xcb"});
  EXPECT_EQ(display_platforms(fake_environment({{"XDG_SESSION_TYPE", "x11"}})), List{"xcb"});
  // QT_QPA_PLATFORM is split at ";" and each entry loses what follows its ":", so
  // "wayland-egl:x=1;xcb" gives "wayland-egl" and "xcb" in that order.
  EXPECT_EQ(display_platforms(fake_environment({{"QT_QPA_PLATFORM", "wayland-egl:x=1;xcb"}})),
            (List{"wayland-egl", "xcb"}));
}

TEST(CheckDisplay, TellsWhatIsMissingTruthfully) {
  // A display with no server behind it lets the second case fail on both platforms; the message
  // expected there is that of Wayland, which is tried first.
  const std::string nobody = testing::unused_x_display();
  struct Case {
    std::map<std::string, std::string> environment;
    std::set<std::string> installed;
    std::string expected;
  } cases[] = {
      {{}, {"xcb"}, "没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置"},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", nobody}},
       {"xcb", "wayland"},
       "没有可用的图形显示：WAYLAND_DISPLAY 未设置"},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/nonexistent"}},
       {"xcb", "wayland"},
       "无法连接图形显示 WAYLAND_DISPLAY=wayland-0: /nonexistent/wayland-0: No such file or directory (os error 2)"},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {"xcb"}, "没有可用的图形显示：DISPLAY 未设置"},
      {{{"QT_QPA_PLATFORM", "bogus"}}, {"xcb", "offscreen"}, "图形平台不可用：bogus: 未找到该平台的 Qt 插件"},
      {{{"QT_QPA_PLATFORM", "bogus;offscreen"}}, {"xcb", "offscreen"}, "usable: offscreen"},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {"xcb"}, "图形平台不可用：offscreen: 未找到该平台的 Qt 插件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each row passes its own environment and plugin set, so the real session of the machine
    // running the test does not choose the outcome.
    EXPECT_EQ(outcome(check_display(fake_environment(c.environment), plugins(c.installed))), c.expected);
  }
}

// A Wayland session with a working X display starts on X: without a compositor to reach, and when the
// toolkit has no Wayland plugin.
TEST(CheckDisplay, AWaylandSessionWithAWorkingXDisplayStartsOnX) {
  testing::VirtualXServer server;
  if (!server.started()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  const std::map<std::string, std::string> session = {{"XDG_SESSION_TYPE", "wayland"},
                                                      {"XDG_CURRENT_DESKTOP", "KDE"},
                                                      {"DISPLAY", server.display()}};
  // The first connection is held throughout: a virtual server whose last client leaves resets itself.
  Result<UsableDisplay> held = check_display(fake_environment(session), plugins({"xcb", "wayland"}));
  // The socket variable is unset in this session, so Wayland fails first although its plugin is
  // installed, and the check moves on to X.
  EXPECT_EQ(outcome(held), "usable: xcb");
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE(held.value().connection.open()) << "held until the toolkit has connected";
  std::map<std::string, std::string> with_socket = session;
  // Now a socket is named but the Wayland plugin is absent, the other way to end on X. The first
  // connection is still open during this second check.
  with_socket["WAYLAND_DISPLAY"] = "wayland-0";
  with_socket["XDG_RUNTIME_DIR"] = "/nonexistent";
  EXPECT_EQ(outcome(check_display(fake_environment(with_socket), plugins({"xcb"}))), "usable: xcb");
}

TEST(ApplicationArguments, TheCheckedPlatformIsGivenWhenTheEnvironmentLeavesTheChoice) {
  // Writable arrays are needed because argv is a char**, which string literals do not convert to.
  char name[] = "larkspan";
  char other[] = "--x";
  char* argv[] = {name, other, nullptr};
  ApplicationArguments chosen(2, argv, fake_environment({}), "xcb");
  // Two arguments came in and "-platform" with its value are added, so 2 + 2 = 4; the terminating
  // null stays outside the count, at index 4.
  ASSERT_EQ(chosen.argc(), 4);
  EXPECT_EQ(std::vector<std::string>(chosen.argv(), chosen.argv() + chosen.argc()),
            (std::vector<std::string>{"larkspan", "--x", "-platform", "xcb"}));
  EXPECT_EQ(chosen.argv()[4], nullptr);
  // "xcb" is passed here as well, but a set QT_QPA_PLATFORM keeps the count at 2.
  ApplicationArguments left(2, argv, fake_environment({{"QT_QPA_PLATFORM", "xcb;offscreen"}}), "xcb");
  EXPECT_EQ(left.argc(), 2) << "the user's own choice stands";
}

TEST(PlatformPlugin, TheToolkitsOwnPluginsAreFound) {
  const Environment none = fake_environment({});
  EXPECT_TRUE(platform_plugin_installed(none, "offscreen"));
  EXPECT_TRUE(platform_plugin_installed(none, "minimal"));
  EXPECT_FALSE(platform_plugin_installed(none, "bogus"));
  // A prefix of "offscreen" must not pass for the plugin itself.
  EXPECT_FALSE(platform_plugin_installed(none, "off"));
}

}  // namespace
}  // namespace larkspan::ui::shell
