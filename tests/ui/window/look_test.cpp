// What the window looks like in both themes and both languages: the frame's colours, the texts of
// the frame in Chinese and English, and a screenshot of every page in each combination.

#include <gtest/gtest.h>

#include <string>

#include "ui/support/window_harness.hpp"
#include "version/version.hpp"
#include "window/theme_palette.hpp"

namespace larkspan::testing {
namespace {

// Gives the colour assigned to the item, not the one drawn. An item without such a property yields
// an invalid colour, which equals none of the expected ones.
QColor colour_of(QQuickItem* item) { return item->property("color").value<QColor>(); }
QString text_of(QQuickItem* item) { return item->property("text").toString(); }

// One row of expectations per page. The texts are UTF-8 and go through QString::fromUtf8 before
// they are compared.
struct Page {
  int number;
  // Used only for the trace and the screenshot's file name, never compared with the window.
  const char* name;
  // A null title means that the page must have no header region at all. The test looks at the
  // Chinese title alone to decide this, so both titles have to be null together.
  const char* title_zh;
  const char* title_en;
  // Kept apart from the title because the two can differ, as on page 1, where the header names the
  // game directories and the sidebar the instances.
  const char* nav_zh;
  const char* nav_en;
};

// Each row carries its page number, so the order of the rows decides only the order of the visits.
// A new page needs a row here to be checked and pictured.
const Page kPages[] = {
    {0, "overview", "总览 / 全局搜索", "Overview / global search", "总览", "Overview"},
    {1, "versions", "游戏版本 / 实际游戏目录", "Versions / game directories", "游戏版本 / 实例", "Versions / instances"},
    {2, "worlds", "全部存档", "Worlds", "全部存档", "Worlds"},
    {3, "resourcepacks", "全部资源包", "Resource packs", "全部资源包", "Resource packs"},
    {4, "mods", "全部模组", "Mods", "全部模组", "Mods"},
    {5, "shaderpacks", "全部光影包", "Shader packs", "全部光影包", "Shader packs"},
    {6, "storage", "空间分析", "Storage analysis", "空间分析", "Storage analysis"},
    {7, "cleanup", "清理与备份 / 操作记录", "Cleanup & backup / history", "清理与备份", "Cleanup & backup"},
    {8, "settings", nullptr, nullptr, "设置", "Settings"},
    {9, "datapacks", "全部数据包", "Data packs", "全部数据包", "Data packs"},
    {10, "favorites", "收藏", "Favorites", "收藏", "Favorites"},
    {11, "recent", "最近打开", "Recent", "最近打开", "Recent"},
    {12, "duplicates", "重复文件候选", "Duplicate candidates", "重复文件候选", "Duplicate candidates"},
};

// Every page, in each theme and language: the header and sidebar texts, and a screenshot.
TEST(WindowLook, EveryPageInBothThemesAndBothLanguages) {
  // One window serves all combinations, so each page is also reached by switching a running
  // window. Two themes, two languages and 13 pages give 52 screenshots.
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_issue_count(3);
  for (const bool light : {false, true}) {
    for (const bool english : {false, true}) {
      h.win().set_light_theme(light);
      h.text().set_english(english);
      // The suffix keeps the pictures apart: the worlds page in the dark theme and Chinese becomes
      // "worlds-dark-zh".
      const std::string suffix = std::string(light ? "-light" : "-dark") + (english ? "-en" : "-zh");
      for (const Page& page : kPages) {
        SCOPED_TRACE(page.name + suffix);
        h.win().set_current_page(page.number);
        h.settle();
        // For a page without a title the absence of the header is checked, so a header that
        // appears there fails the test.
        if (page.title_zh != nullptr) {
          EXPECT_EQ(text_of(find_item(h.region_item("ContentHeader"), "pageTitle")),
                    QString::fromUtf8(english ? page.title_en : page.title_zh));
        } else {
          EXPECT_FALSE(h.region_exists("ContentHeader"));
        }
        // A page without a sidebar entry is passed over here; its header and screenshot still
        // count.
        QQuickItem* entry = h.nav_entry(page.number);
        if (entry != nullptr) {
          // The label is read from the model value the entry was given, not from the text item
          // that draws it.
          EXPECT_EQ(entry->property("modelData").toString(), QString::fromUtf8(english ? page.nav_en : page.nav_zh));
        }
        h.save_screenshot(page.name + suffix);
      }
    }
  }
}

// Flat surfaces are checked by pixels of a rendered picture, texts by their colour property, since
// the edges of drawn glyphs blend with what lies behind them.
TEST(WindowLook, FrameColoursOfBothThemes) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const struct {
    bool light;
    const char *background, *sidebar, *status_bar, *muted, *title, *pill, *pill_text, *hover, *brand;
  } themes[] = {
      {false, "#10141B", "#181E28", "#181F2A", "#C4CBD6", "#F1F5FA", "#263B3C", "#8FEFBF", "#242D3A", "#76DFB0"},
      {true, "#F1F4F8", "#E4EAF2", "#E4EAF2", "#344557", "#182532", "#D9E9E3", "#16714B", "#D4DFEA", "#16714B"},
  };
  // Keeps the search field's sampled colour beyond the loop, dark at 0 and light at 1, for the
  // comparison of the two themes at the end.
  QColor search_base[2];
  for (const auto& t : themes) {
    SCOPED_TRACE(t.light ? "light" : "dark");
    h.win().set_light_theme(t.light);
    h.win().set_progress_fraction(0.5);
    h.settle();
    // This one picture serves all the pixel checks that follow. It is taken before the pointer is
    // moved over the entries further down.
    const QImage shot = h.render();
    EXPECT_EQ(shot.pixelColor(700, 400), QColor(t.background)) << "window background";
    EXPECT_EQ(shot.pixelColor(5, 400), QColor(t.sidebar)) << "sidebar";
    EXPECT_EQ(shot.pixelColor(5, 775), QColor(t.status_bar)) << "status bar";
    // The colours of the track and the fill are fixed values outside the table: they have to be
    // the same in both themes.
    EXPECT_EQ(shot.pixelColor(100, 754), QColor("#26323B")) << "progress track";
    EXPECT_EQ(shot.pixelColor(630, 754), QColor("#63D8A0")) << "progress fill";
    // Page 2 is the one selected at the start. Its entry lies two steps of 46 down the sidebar,
    // which puts the sampled point at 92 + 92 + 4 + 19 = 207.
    EXPECT_EQ(shot.pixelColor(164, 92 + 2 * 46 + 4 + 19), QColor(t.pill)) << "selected entry";
    for (const char* muted : {"sidebarHeader", "sidebarFooter", "statusText"}) {
      EXPECT_EQ(colour_of(h.item(muted)), QColor(t.muted)) << muted;
    }
    EXPECT_EQ(colour_of(h.item("brandText")), QColor(t.brand));
    EXPECT_EQ(colour_of(find_item(h.region_item("ContentHeader"), "pageTitle")), QColor(t.title));

    // The selected entry's title has a colour of its own, while an unselected one shares the muted
    // colour with the sidebar's header and footer.
    QQuickItem* selected = h.nav_entry(2);
    EXPECT_EQ(colour_of(find_item(selected, "navTitle")), QColor(t.pill_text));
    EXPECT_EQ(colour_of(find_item(h.nav_entry(3), "navTitle")), QColor(t.muted));
    // Entry 4 is not selected, so the pointer alone has to change its pill. Entry 2 then gets the
    // pointer and has to keep the selected colour: in the dark theme #263B3C, not #242D3A.
    QQuickItem* other = h.nav_entry(4);
    h.hover(find_item(other, "navPill"));
    EXPECT_EQ(colour_of(find_item(other, "navPill")), QColor(t.hover)) << "entry under the pointer";
    h.hover(find_item(selected, "navPill"));
    EXPECT_EQ(colour_of(find_item(selected, "navPill")), QColor(t.pill)) << "selected wins over hover";
    // Takes the pointer off the entries, so that no hover colour is left for the render below or
    // for the next theme's pass.
    h.hover(h.item("statusText"));

    // No exact colour is expected of the ready-made field. It is sampled at the same place in both
    // themes, and only the lightness is compared: light has to be lighter than dark.
    search_base[t.light ? 1 : 0] = h.render().pixelColor(h.scene_rect(h.item("searchField")).center().toPoint() +
                                                         QPoint(300, 0));
  }
  // The ready-made widgets follow the theme as well.
  EXPECT_GT(search_base[1].lightness(), search_base[0].lightness());
}

// Both dialogs are opened once, before the loop, so the colours have to change inside open
// dialogs.
TEST(WindowLook, DialogColoursOfBothThemes) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const struct {
    bool light;
    const char *card, *title, *muted, *issue_text;
  } themes[] = {{false, "#202B3A", "#FFFFFF", "#C4CBD6", "#D0D9E4"}, {true, "#F8FAFC", "#182532", "#344557", "#344557"}};
  h.win().set_about_open(true);
  h.win().set_issues_open(true);
  for (const auto& t : themes) {
    SCOPED_TRACE(t.light ? "light" : "dark");
    h.win().set_light_theme(t.light);
    h.settle();
    QQuickItem* about = h.region_item("AboutDialog");
    QQuickItem* issues = h.region_item("IssuesDialog");
    EXPECT_EQ(colour_of(find_item(about, "aboutCard")), QColor(t.card));
    EXPECT_EQ(colour_of(find_item(about, "aboutProduct")), QColor(t.title));
    EXPECT_EQ(colour_of(find_item(about, "aboutSubtitle")), QColor(t.muted));
    EXPECT_EQ(colour_of(find_item(about, "aboutLicenceHint")), QColor(t.muted));
    // The card of the issues dialog is checked by a pixel and that of the about dialog by its
    // property; both have to give the same card colour.
    EXPECT_EQ(h.pixel({65, 400}), QColor(t.card)) << "issues card";
    EXPECT_EQ(colour_of(find_item(issues, "issuesTitle")), QColor(t.title));
    EXPECT_EQ(colour_of(find_item(issues, "issuesHint")), QColor(t.muted));
    EXPECT_EQ(colour_of(find_item(issues, "issuesText")), QColor(t.issue_text));
  }
  // The backdrop dims what lies beneath it: black at 60 % over the window background.
  h.win().set_issues_open(false);
  h.win().set_light_theme(true);
  h.settle();
  const QColor dimmed = h.pixel({700, 95});  // between the page title and the selectors
  // Black at 60 % leaves 40 % of the background #F1F4F8. Red is 241 * 0.4 = 96.4, so 95 to 98
  // pass; blue is 248 * 0.4 = 99.2, so 98 to 101 pass. The margin allows for rounding in the
  // blending.
  EXPECT_NEAR(dimmed.red(), 0xF1 * 0.4, 2);
  EXPECT_NEAR(dimmed.blue(), 0xF8 * 0.4, 2);
  h.save_screenshot("about-light-zh");
}

// Button labels take the theme's text colour, and the disabled colour while disabled, in both
// themes and after every switch; also in a dialog that is open while the theme changes.
TEST(WindowLook, ButtonLabelsFollowTheThemeAndLookDisabledWhenDisabled) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  // A button draws its label through its content item, so the colour is read there and not from
  // the button itself.
  const auto label_colour = [](QQuickItem* button) {
    return colour_of(button->property("contentItem").value<QQuickItem*>());
  };
  h.win().set_about_open(true);
  // The third row repeats the first: a label that took the light colour and kept it would pass the
  // first two rows and fail on the way back.
  const struct {
    bool light;
    const char *text, *disabled;
  } themes[] = {{false, "#E4E8EE", "#8591A2"}, {true, "#1B2733", "#7A8797"}, {false, "#E4E8EE", "#8591A2"}};
  for (const auto& t : themes) {
    SCOPED_TRACE(t.light ? "light" : "dark");
    h.win().set_light_theme(t.light);
    h.settle();
    EXPECT_EQ(label_colour(h.item("refreshButton")), QColor(t.text));
    // No task is started in this test, so the cancel button is disabled while the refresh button
    // is not. One pass thus sees both label colours of a theme.
    EXPECT_EQ(label_colour(h.item("cancelButton")), QColor(t.disabled)) << "no task runs";
    EXPECT_EQ(label_colour(find_item(h.region_item("AboutDialog"), "exportLicensesButton")), QColor(t.text));
  }
}

// Both dialogs are open during the switches, so their texts are checked for changing in place
// together with those of the frame.
TEST(WindowLook, FrameTextsFollowTheLanguage) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  // This number has to appear inside the translated label, as in "View issues (3)", so the label
  // depends on both the count and the language.
  h.win().set_issue_count(3);
  h.win().set_about_open(true);
  h.win().set_issues_open(true);
  // Chinese comes twice, before and after English, so that a text which changes once and then
  // sticks is caught.
  const struct {
    bool english;
    const char *header, *footer, *placeholder, *refresh, *cancel, *status, *issues, *about_hint, *export_label,
        *issues_title;
  } languages[] = {
      {false, "LARKSPAN   /   本地索引", "空间与内容管理", "搜索地图名、实例、版本 ID 或真实路径…", "刷新 F5",
       "取消任务", "正在打开本地索引…", "查看问题 (3)", "许可原文已嵌入程序；导出后在文件管理器中打开查看。",
       "导出第三方许可", "扫描与监控问题"},
      {true, "LARKSPAN   /   LOCAL INDEX", "Storage & content management",
       "Search names, instances, version IDs or paths…", "Refresh F5", "Cancel task", "Opening the local index…",
       "View issues (3)", "License texts are embedded. Export them, then open the selected file in your file manager.",
       "Export third-party licenses", "Scan and monitoring issues"},
      {false, "LARKSPAN   /   本地索引", "空间与内容管理", "搜索地图名、实例、版本 ID 或真实路径…", "刷新 F5",
       "取消任务", "正在打开本地索引…", "查看问题 (3)", "许可原文已嵌入程序；导出后在文件管理器中打开查看。",
       "导出第三方许可", "扫描与监控问题"},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.english ? "en" : "zh");
    h.text().set_english(l.english);
    h.settle();
    EXPECT_EQ(text_of(h.item("sidebarHeader")), QString::fromUtf8(l.header));
    EXPECT_EQ(text_of(h.item("sidebarFooter")), QString::fromUtf8(l.footer));
    // Checked in each language, as the two taglines differ in length and either could be the one
    // that does not fit.
    EXPECT_FALSE(h.item("sidebarFooter")->property("truncated").toBool()) << "the whole tagline shows";
    EXPECT_EQ(h.item("searchField")->property("placeholderText").toString(), QString::fromUtf8(l.placeholder));
    EXPECT_EQ(text_of(h.item("refreshButton")), QString::fromUtf8(l.refresh));
    EXPECT_EQ(text_of(h.item("cancelButton")), QString::fromUtf8(l.cancel));
    // The test never sets a status, so this is the window's starting text, which still follows the
    // language.
    EXPECT_EQ(text_of(h.item("statusText")), QString::fromUtf8(l.status));
    EXPECT_EQ(text_of(h.region_item("IssuesButton")), QString::fromUtf8(l.issues));
    EXPECT_EQ(text_of(find_item(h.region_item("AboutDialog"), "aboutLicenceHint")), QString::fromUtf8(l.about_hint));
    EXPECT_EQ(text_of(find_item(h.region_item("AboutDialog"), "exportLicensesButton")),
              QString::fromUtf8(l.export_label));
    EXPECT_EQ(text_of(find_item(h.region_item("IssuesDialog"), "issuesTitle")), QString::fromUtf8(l.issues_title));
    // Never translated.
    EXPECT_EQ(text_of(h.item("brandText")), QStringLiteral("MINECRAFT"));
    // The expected text is built from the program's own version, so a new version needs no change
    // here.
    EXPECT_EQ(text_of(find_item(h.region_item("AboutDialog"), "aboutProduct")),
              QString::fromUtf8("Larkspan " + std::string(program_version())));
    EXPECT_EQ(h.window().title(), QStringLiteral("Larkspan"));
  }
  // The last row leaves the window in Chinese, with both dialogs still open. The theme is the one
  // the window starts with, as this test never sets it.
  h.save_screenshot("worlds-dark-zh-dialogs");
}

// The colours the ready-made controls see, in the window and in an open dialog, are the program's
// palette, also after the theme changes while the dialog is open.
TEST(WindowLook, ControlsSeeTheProgramPaletteInTheWindowAndInDialogs) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_about_open(true);
  h.settle();
  // Pairs the name under which QML offers each colour with the matching C++ role. With 16 roles,
  // three groups and two places, each theme takes 96 comparisons.
  const struct {
    const char* name;
    QPalette::ColorRole role;
  } roles[] = {{"window", QPalette::Window},
               {"windowText", QPalette::WindowText},
               {"base", QPalette::Base},
               {"alternateBase", QPalette::AlternateBase},
               {"text", QPalette::Text},
               {"button", QPalette::Button},
               {"buttonText", QPalette::ButtonText},
               {"brightText", QPalette::BrightText},
               {"highlight", QPalette::Highlight},
               {"highlightedText", QPalette::HighlightedText},
               {"light", QPalette::Light},
               {"mid", QPalette::Mid},
               {"dark", QPalette::Dark},
               {"placeholderText", QPalette::PlaceholderText},
               {"toolTipBase", QPalette::ToolTipBase},
               {"toolTipText", QPalette::ToolTipText}};
  const struct {
    const char* name;
    QPalette::ColorGroup group;
  } groups[] = {{"active", QPalette::Active}, {"inactive", QPalette::Inactive}, {"disabled", QPalette::Disabled}};
  // The dialog is open from before the loop, so at least two of these passes switch the theme
  // under it, once in each direction.
  for (bool light : {true, false, true}) {
    h.win().set_light_theme(light);
    h.settle();
    // The expectation comes from the program's palette function itself. The test therefore checks
    // that the colours arrive at the controls, and editing a colour in the palette does not break
    // it.
    const QPalette expected = ui::theme_palette(light);
    // One control stands for the window and one for the dialog, because a popup's content does not
    // have to get its palette the same way as the window's items.
    const struct {
      const char* where;
      QQuickItem* item;
    } places[] = {{"window", h.item("searchField")},
                  {"dialog", find_item(h.region_item("AboutDialog"), "exportLicensesButton")}};
    for (const auto& place : places) {
      ASSERT_NE(place.item, nullptr) << place.where;
      // On the QML side a palette is an object that holds one object per group, and each of these
      // holds the colours by role name. Hence the two steps, each checked for null before it is
      // used.
      auto* palette = place.item->property("palette").value<QObject*>();
      ASSERT_NE(palette, nullptr) << place.where;
      for (const auto& group : groups) {
        auto* colours = palette->property(group.name).value<QObject*>();
        ASSERT_NE(colours, nullptr) << group.name;
        for (const auto& role : roles) {
          // A role name that QML does not know would give an invalid colour and so fail the
          // comparison, which keeps a misspelt row from passing unseen.
          EXPECT_EQ(colours->property(role.name).value<QColor>(), expected.color(group.group, role.role))
              << (light ? "light " : "dark ") << place.where << " " << group.name << "." << role.name;
        }
      }
    }
  }
}

// The five texts the window starts with follow the language until the application first sets them.
TEST(WindowLook, InitialTextsFollowTheLanguageUntilSet) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  // Reads the window afresh at each call and returns copies. The order has to match the two lists
  // below, since they are compared as wholes and index 1 is used later for the history text.
  auto texts = [&] {
    return std::vector<QString>{h.win().status_text(), h.win().history_text(), h.win().space_status_text(),
                                h.win().launcher_status_title(), h.win().duplicate_notice()};
  };
  const std::vector<QString> chinese = {QStringLiteral("正在打开本地索引…"), QStringLiteral("正在读取操作记录…"),
                                        QStringLiteral("请开始分析，统计实际文件大小"), QStringLiteral("未关联启动器"),
                                        QStringLiteral("点击检测，按大小筛选后读取文件哈希；仅报告候选，不删除文件。")};
  const std::vector<QString> english = {
      QStringLiteral("Opening the local index…"), QStringLiteral("Loading operation history…"),
      QStringLiteral("Analyze to measure files on disk"), QStringLiteral("No launcher linked"),
      QStringLiteral("Find candidates by size and full file hash. Review results before taking action.")};
  // No language is set before this check, so it also fixes Chinese as the one the window starts
  // with.
  EXPECT_EQ(texts(), chinese);
  h.text().set_english(true);
  h.settle();
  EXPECT_EQ(texts(), english);
  EXPECT_EQ(text_of(h.item("statusText")), english[0]);

  // From here on the status belongs to the application and the other four texts do not. The switch
  // to Chinese below has to leave this one alone and still bring the history text back from
  // English.
  h.win().set_status_text(QStringLiteral("扫描完成：3 个条目"));
  h.text().set_english(false);
  h.settle();
  EXPECT_EQ(h.win().status_text(), QStringLiteral("扫描完成：3 个条目"));
  EXPECT_EQ(h.win().history_text(), chinese[1]);
  // The second switch shows that setting the text ended the following for good: the status stays
  // Chinese in an English window, in the frame's own text item too.
  h.text().set_english(true);
  h.settle();
  EXPECT_EQ(text_of(h.item("statusText")), QStringLiteral("扫描完成：3 个条目"));
}

}  // namespace
}  // namespace larkspan::testing
