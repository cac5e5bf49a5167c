// Texts that state a Windows fact keep their keys and show the Linux fact, in both languages, whole or
// as one line of a longer text.
#include <gtest/gtest.h>

#include <string>

#include "i18n/i18n.hpp"
#include "i18n/linux_facts.hpp"

namespace larkspan::i18n {
namespace {

bool names_windows(const std::string& text) {
  for (const char* word : {"Windows", "Explorer", "资源管理器", "LocalAppData", "Recycle Bin"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

TEST(LinuxFacts, EveryFactShowsTheLinuxTextInBothLanguages) {
  const LinuxFacts& facts = linux_facts();
  ASSERT_FALSE(facts.facts().empty());
  for (const LinuxFacts::Fact& fact : facts.facts()) {
    EXPECT_EQ(translate(fact.key, false), fact.chinese) << fact.key;
    EXPECT_EQ(translate(fact.key, true), fact.english) << fact.key;
    EXPECT_FALSE(names_windows(fact.chinese)) << fact.chinese;
    EXPECT_FALSE(names_windows(fact.english)) << fact.english;
  }
}

// What a Linux user was told that was false.
TEST(LinuxFacts, TheWindowsTextsTheWindowShowsAreCovered) {
  const char* shown[] = {
      "移除目录仅删除本程序的索引关联；数据与缓存位于 Windows LocalAppData。",
      "定位目录",
      "移入 Windows 回收站",
      "在内容列表勾选项目后可备份或回收。备份保存到游戏目录之外；回收站内容通过 Windows "
      "回收站还原。批量操作逐项提交，取消后已完成项保留。",
      "尚无文件操作记录。备份可在此页恢复；回收站内容请通过 Windows 回收站还原。",
      "计划目标：Windows 回收站",
      "许可原文已嵌入程序；导出后在资源管理器中双击查看。",
      "已导出许可文件，请在资源管理器中双击查看",
      "已向文件资源管理器发送定位请求",
      "Windows 回收站（不可用则中止）",
  };
  for (const char* key : shown) {
    EXPECT_NE(linux_facts().find(key), nullptr) << key;
    EXPECT_FALSE(names_windows(translate(key, false))) << key;
    EXPECT_FALSE(names_windows(translate(key, true))) << key;
  }
  EXPECT_EQ(translate("移除目录仅删除本程序的索引关联；数据与缓存位于 Windows LocalAppData。", false),
            "移除目录仅删除本程序的索引关联；数据与缓存位于 {}。")
      << "the window puts the real data folder in";
}

TEST(LinuxFacts, ALineOfALongerTextIsShownAsLinuxStatesIt) {
  const std::string history = "\n2024-1 · 移入回收站 · 已完成\n计划源：/games/saves/w\n计划目标：Windows 回收站\n";
  EXPECT_EQ(translate(history, false), "\n2024-1 · 移入回收站 · 已完成\n计划源：/games/saves/w\n计划目标：回收站\n");
  const std::string english = translate(history, true);
  EXPECT_NE(english.find("\nPlanned target: Trash\n"), std::string::npos) << english;
  // Texts that state no Windows fact come back unchanged in Chinese, whatever their lines.
  for (const std::string text : {"", "\n", "回收站不可用\n\n", "Windows 回收站 "}) {
    EXPECT_EQ(translate(text, false), text);
  }
}

TEST(LinuxFacts, ABrokenDocumentIsRefusedWithItsReason) {
  const char* documents[] = {"[]", "{\"a\": \"b\"}", "{\"a\": [\"b\"]}", "{\"a\": [\"b\", 1]}", "{"};
  for (const char* document : documents) {
    auto parsed = parse_linux_facts(document);
    ASSERT_FALSE(parsed.ok()) << document;
    EXPECT_EQ(parsed.error().message(), "内置翻译词典格式错误");
    EXPECT_NE(parsed.error().cause(), nullptr);
  }
}

}  // namespace
}  // namespace larkspan::i18n
