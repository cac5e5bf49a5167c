// The settings page's handlers: sources, the watch switch, and the language and theme choice that the
// window shows at once while its save is on the way.
#include "settings_fixture.hpp"
#include "shell/text_records_model.hpp"

namespace larkspan::ui::shell {
namespace {

// The association index counts roots only, not all sources. With the sources /mc, /games/modded
// and /mc2, index 1 means /mc2, -4 is taken as 0 and gives /mc, and 2 is past the two roots and
// gives no association. For a plain root the index is ignored.
TEST_F(SettingsHandlers, AddSourceSendsTheKindAndTheChosenRootOfACustomDirectory) {
  struct Case {
    const char* what;
    bool with_roots;
    int kind;
    int root_index;
    records::SourceKind expected_kind;
    std::optional<std::filesystem::path> expected_root;
  };
  const Case cases[] = {
      {"a root has no associated root", true, 0, 1, records::SourceKind::Root, std::nullopt},
      {"custom, second root chosen", true, 1, 1, records::SourceKind::Custom, "/mc2"},
      {"custom, a negative index counts as the first", true, 1, -4, records::SourceKind::Custom, "/mc"},
      {"custom, index past the roots", true, 1, 2, records::SourceKind::Custom, std::nullopt},
      {"custom without any root", false, 1, 0, records::SourceKind::Custom, std::nullopt},
      {"any other kind is custom", true, 5, 0, records::SourceKind::Custom, "/mc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings come first, so the index chosen next refers to the roots of this case.
    apply(c.with_roots ? two_roots_two_launchers() : records::Settings{});
    win_.set_root_association_index(c.root_index);
    win_.add_source(c.kind);
    auto added = sent_of<app::command::AddSource>();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].kind, c.expected_kind);
    EXPECT_EQ(added[0].associated_root, c.expected_root);
  }
}

// The spaces at both ends and inside the path must survive, since a folder name may contain them
// and a trimmed path would name another source. All three commands are taken in one call to check
// their order as well.
TEST_F(SettingsHandlers, RemoveSendsTheRowPathUnchangedAndTheSwitchSendsTheWindowValue) {
  apply(two_roots_two_launchers());
  const QString path = QStringLiteral("  /games/mod ded ");
  win_.remove_source(path);
  win_.set_watch_enabled(true);
  win_.set_watching();
  win_.set_watch_enabled(false);
  win_.set_watching();
  auto commands = sent();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(std::get<app::command::RemoveSource>(commands[0]).path_text, path.toStdString());
  EXPECT_TRUE(std::get<app::command::SetWatching>(commands[1]).enabled);
  EXPECT_FALSE(std::get<app::command::SetWatching>(commands[2]).enabled);
}

// Covers two quick choices whose saves overlap. Each save has its own request number, and only the
// answer to the latest may end the pending state; otherwise a snapshot from before the second
// choice could undo it on screen.
TEST_F(SettingsHandlers, AppearanceShowsAtOnceAndOnlyTheLastSaveEndsThePendingState) {
  records::Settings stored = two_roots_two_launchers();
  apply(stored);
  state().last_query_at = now_;

  win_.text_global().set_english(true);
  win_.appearance_changed();
  win_.set_light_theme(true);
  win_.appearance_changed();

  auto saves = sent_of<app::command::SaveAppearance>();
  ASSERT_EQ(saves.size(), 2u);
  // Each command carries both flags as they were at its callback, so the first one still has the
  // old theme.
  EXPECT_TRUE(saves[0].english);
  EXPECT_FALSE(saves[0].light_theme);
  EXPECT_TRUE(saves[1].english && saves[1].light_theme);
  EXPECT_LT(saves[0].request, saves[1].request);
  EXPECT_EQ(static_cast<TextRecordsModel*>(win_.source_rows())->field(0, "kind"), QStringLiteral("Minecraft root"))
      << "the rows follow the new language without waiting for the save";
  EXPECT_EQ(state().query_due, now_) << "the list is asked for again in the new language";

  // An older snapshot and the first save's answer arrive: the new choice stays, still pending.
  send(app::event::SettingsChanged{stored});
  // The stored snapshot has neither choice in it, so letting it through would turn both window
  // flags back. The answer to the first save must not open the way for it.
  send(app::event::SettingsSaved{saves[0].request});
  tick();
  EXPECT_TRUE(win_.text_global().english());
  EXPECT_TRUE(win_.light_theme());
  EXPECT_TRUE(state().appearance_pending);

  send(app::event::SettingsSaved{saves[1].request});
  tick();
  EXPECT_FALSE(state().appearance_pending);
}

}  // namespace
}  // namespace larkspan::ui::shell
