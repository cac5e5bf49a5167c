/*
 * Checks the calls that turn Chinese interface texts into English and the pieces they rest on. Two
 * tables of cases share one record type and run the same check, one for single texts and one for
 * statuses joined from parts. Later tests cover English switched off, the nesting limit, very long
 * values and concurrent calls. The last ones look at filling placeholders, at singular and plural
 * counts and at the regular expressions used for matching. Expected texts are tied to the wording
 * of the built-in dictionary.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "i18n/i18n.hpp"

namespace larkspan::i18n {
namespace {

// One row for the parameterized suites below; the label names the rule that the row stands for.
struct Case {
  const char* what;
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then print the label instead of the bytes of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class TranslateEnglish : public ::testing::TestWithParam<Case> {};

// The rows together fix an order: a whole text that is a key wins, then a template that matches
// the whole text, then each line for itself. What fits none of these comes back unchanged.
TEST_P(TranslateEnglish, GivesTheEnglishForm) {
  const Case& c = GetParam();
  EXPECT_EQ(translate(c.input, true), c.expected) << c.what;
}

// "已完成" also fits the template "{}完成" but is a key, so it gives "Completed", while "整理完成" gives
// "整理 completed". "源：x完成" fits two templates with 6 bytes of fixed text each, "源：{}" and "{}完成";
// the earlier in the document wins. In "复制：a：b / 3 项完成；已完成" the first capture ends at the first
// colon, so "a：b" remains whole. Lines are cut at the line feed only: the piece "扫描已取消\r" still
// holds its carriage return, is no key and stays Chinese.
INSTANTIATE_TEST_SUITE_P(
    Examples, TranslateEnglish,
    ::testing::Values(
        Case{"language names map to themselves", "中文", "中文"}, Case{"English maps to itself", "English", "English"},
        Case{"exact key", "扫描已取消", "Scan cancelled"},
        Case{"exact key wins over the template {}完成", "已完成", "Completed"},
        Case{"exact key wins over the template with {} adapter", "启动器安装类型与 HMCL 适配器不一致",
             "Installation type does not match the HMCL adapter"},
        Case{"the same template fills other values", "启动器安装类型与 PCL2 适配器不一致",
             "Installation type does not match the PCL2 adapter"},
        Case{"placeholder at the start", "整理完成", "整理 completed"},
        Case{"values go in by position", "只读重复候选检测：12 / 340 个文件", "Finding duplicates: 12 / 340 files"},
        Case{"flagged value translated through a template", "pack.mcmeta 无法解析：元信息不可读取：bad json",
             "Cannot parse pack.mcmeta: Metadata unreadable: bad json"},
        Case{"name kept, flagged error translated", "fabric.mod.json 无法解析：元信息不可读取：bad json",
             "Cannot parse fabric.mod.json: Metadata unreadable: bad json"},
        Case{"flagged value that is an exact key", "fabric.mod.json 不可读取：扫描已取消",
             "Cannot read fabric.mod.json: Scan cancelled"},
        Case{"unflagged value stays as it is", "无法打开启动器：扫描已取消", "Could not open launcher: 扫描已取消"},
        Case{"format part plays no role", "Windows COM 初始化失败：0x8001010E",
             "Windows COM initialization failed: 0x8001010E"},
        Case{"worked example: nested template in a flagged value", "扫描失败：无法解析路径：/home/lark/.minecraft",
             "Scan failed: Cannot resolve path: /home/lark/.minecraft"},
        Case{"two levels of flagged values", "文件操作失败：扫描失败：路径不可访问：/x；请查看操作记录和真实路径",
             "File operation failed: Scan failed: Path unavailable: /x; review the history and actual paths"},
        Case{"ownership value translated", "未识别实例 · 世界 1.20.1", "Unrecognized instance · World 1.20.1"},
        Case{"leftmost lazy captures", "复制：a：b / 3 项完成；已完成", "Copy: a：b / 3 items completed; Completed"},
        Case{"template captures across a line feed", "计划源：/a/b\n不是键的行", "Planned source: /a/b\n不是键的行"},
        Case{"longer template wins across lines", "计划源：/a\n计划目标：/b\n",
             "Planned source: /a\nPlanned target: /b\n"},
        Case{"equal fixed text: earlier in the document wins", "源：x完成", "Source: x完成"},
        Case{"line by line with empty lines kept", "自动识别\n\n不是键\n", "Auto-detect\n\n不是键\n"},
        Case{"line by line through templates", "扫描已取消\n扫描完成：5 个条目",
             "Scan cancelled\nScan complete: 5 items"},
        Case{"a carriage return stays in its piece", "扫描已取消\r\n扫描已取消", "扫描已取消\r\nScan cancelled"},
        Case{"leading and trailing line feeds of a key", "\n来源离线：当前显示缓存",
             "\nSource offline: showing cached data"},
        Case{"fragment keeps its edge space", " 项", " items"}, Case{"empty text", "", ""},
        Case{"a single line feed", "\n", "\n"}, Case{"text already in English", "Scan cancelled", "Scan cancelled"},
        Case{"unknown Chinese text", "这不是界面文本", "这不是界面文本"},
        Case{"key with a trailing space is not trimmed", "扫描已取消 ", "扫描已取消 "},
        Case{"a refused command names its value", "未知的目录类型：7", "Unknown directory kind: 7"},
        Case{"unreadable settings kept aside",
             "设置无法读取，已改用默认设置；原设置已原样保存在：/d/settings-unreadable-1.json",
             "The settings could not be read; the default settings are in use. The original settings were kept "
             "unchanged in: /d/settings-unreadable-1.json"},
        Case{"unreadable settings not kept, the reason translated",
             "设置无法读取，已改用默认设置；原设置未能另存：文件已存在且内容不同：/d/s.json",
             "The settings could not be read; the default settings are in use. The original settings could not be "
             "kept: A file with other content already exists: /d/s.json"},
        Case{"a damaged index set aside",
             "索引文件已损坏，已新建索引；旧文件（含收藏、标签和设置）保留在：/d/index-damaged-1.db",
             "The index file was damaged and a new index was created; the old file, with your favorites, tags and "
             "settings, is kept at: /d/index-damaged-1.db"},
        Case{"a recycle whose flush failed",
             "项目已安全移入回收站；但此目录未能写入磁盘：/t/files: Input/output error (os error 5)",
             "The item is safely in the Trash, but this folder could not be flushed to disk: /t/files: "
             "Input/output error (os error 5)"},
        Case{"a refused Java path names the link", "Java 路径上的链接不属于 root 或当前用户：/tmp/x/java",
             "A link on the Java path is not owned by root or the current user: /tmp/x/java"}));

// Texts the program joins from parts: each part is translated and the parts are joined again with the
// English separators; what a game file names stays as it is.
class JoinedStatuses : public ::testing::TestWithParam<Case> {};

// Uses the same call as the suite above; no separate entry point exists for joined texts. A part
// without a translation must not keep its neighbours from being translated.
TEST_P(JoinedStatuses, ReadInEnglishWithoutChinese) {
  const Case& c = GetParam();
  EXPECT_EQ(translate(c.input, true), c.expected) << c.what;
}

// In "独立目录 · isoid · 世界 新 · 世界" the world's name is "新 · 世界": it holds the joiner and a known
// word, yet must stay whole. A system error after ": " is kept as written while the message before
// it is translated, also when both sit inside a longer sentence. In "1 / 2 项完成" the second number
// decides between item and items, so one of two reads "1 / 2 items". Names such as isoid and paths
// pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Parts, JoinedStatuses,
    ::testing::Values(
        Case{"a world without a level name", "level.dat；名称采用目录名", "level.dat; using folder name"},
        Case{"a world without name or time", "level.dat_old；名称采用目录名；时间采用文件系统修改时间",
             "level.dat_old; using folder name; using filesystem modification time"},
        Case{"a root instance holding a link",
             "实际游戏目录；大小为逻辑字节，根目录不包含 versions，独立目录不包含顶层 "
             "JSON/JAR；大小为下限：部分文件不可访问或跳过链接",
             "Actual game directory; sizes are logical bytes, roots exclude versions, isolated directories exclude "
             "top-level JSON/JAR; size is a lower bound: inaccessible files or links skipped"},
        Case{"a size that could not be measured", "level.dat；大小计算失败：扫描已取消",
             "level.dat; size calculation failed: Scan cancelled"},
        Case{"a mod with two descriptors", "已读取 fabric.mod.json、META-INF/mods.toml",
             "Read fabric.mod.json, META-INF/mods.toml"},
        Case{"descriptors read, then a note", "已读取 fabric.mod.json、mcmod.info；mcmod.info 模组数组为空",
             "Read fabric.mod.json, mcmod.info; mcmod.info mod array is empty"},
        Case{"a data pack in an isolated instance", "独立目录 · isoid · 世界 W", "Isolated directory · isoid · World W"},
        Case{"a world name with the joiner in it", "独立目录 · isoid · 世界 新 · 世界",
             "Isolated directory · isoid · World 新 · 世界"},
        Case{"an unknown part stays, the known ones read in English", "未知的部分；名称采用目录名",
             "未知的部分; using folder name"},
        Case{"results of a copy", "复制：1 / 1 项完成；/g/saves/W：复制完成",
             "Copy: 1 / 1 item completed; /g/saves/W: Copy completed"},
        Case{"results of a recycle, one failed",
             "移入回收站：1 / 2 项完成；/g/a：移入回收站完成；/g/b：回收站操作未完成；请检查原路径，未执行永久删除",
             "Recycle: 1 / 2 items completed; /g/a: Recycle completed; /g/b: Recycling incomplete; check the "
             "original path"},
        Case{"a message with a system error after it",
             "此版本仅在 Windows 验证了不覆盖提交，其他平台未开放写操作: Invalid argument (os error 22)",
             "This file system cannot rename without replacing an entry; writes are refused: Invalid argument (os "
             "error 22)"},
        Case{"a failure line with a system error",
             "文件操作失败：回收站操作未完成；请检查原路径，未执行永久删除: "
             "Permission denied (os error 13)；请查看操作记录和真实路径",
             "File operation failed: Recycling incomplete; check the original path: Permission denied (os error "
             "13); review the history and actual paths"},
        Case{"the history's recycled line", "/g/a → 回收站", "/g/a → Trash"},
        Case{"the history's plan", "计划源：/g/a\n计划目标：Windows 回收站\n",
             "Planned source: /g/a\nPlanned target: Trash\n"},
        Case{"a file manager that cannot be opened", "无法打开文件管理器：/g/a",
             "Could not open the file manager: /g/a"},
        Case{"no program to show a path with",
             "操作失败：无法启动文件管理器辅助程序 xdg-open: No such file or directory (os error 2)",
             "Operation failed: Could not start the file manager helper program xdg-open: No such file or directory "
             "(os error 2)"},
        Case{"the clipboard", "剪贴板不可用", "Clipboard unavailable"},
        Case{"the loader read from mcmod.info", "Forge（mcmod.info）", "Forge (mcmod.info)"}));

// English off does not mean untouched: a text with a Linux wording is replaced by that wording in
// Chinese. The key must be recognized although a system error follows it.
TEST(Translate, ChineseShowsTheLinuxFactBeforeASystemError) {
  EXPECT_EQ(translate("此版本仅在 Windows 验证了不覆盖提交，其他平台未开放写操作: Invalid argument (os error 22)", false),
            "此文件系统不支持不覆盖的重命名，未开放写操作: Invalid argument (os error 22)");
  // The same replacement must reach a message inside a surrounding sentence, whose own words stay
  // as they are.
  EXPECT_EQ(
      translate("文件操作失败：此版本仅在 Windows 验证了不覆盖提交，其他平台未开放写操作: x；请查看操作记录和真实路径",
                false),
      "文件操作失败：此文件系统不支持不覆盖的重命名，未开放写操作: x；请查看操作记录和真实路径");
}

// The assertions check the result only; a cost that grows faster than the length would show in the
// running time. The search for "名称" proves that the translation goes on to the last of the 500
// parts.
TEST(Translate, ManyJoinedPartsCostNoMoreThanTheirLength) {
  std::string text = "level.dat";
  for (int i = 0; i < 500; ++i) text += "；名称采用目录名";
  const std::string english = translate(text, true);
  EXPECT_TRUE(english.starts_with("level.dat; using folder name; using folder name"));
  EXPECT_EQ(english.find("名称"), std::string::npos);
}

// These texts hold neither a Linux wording nor a reader's message, so nothing may change, the
// empty text and trailing line feeds included.
TEST(Translate, EnglishOffReturnsEveryTextUnchanged) {
  for (const char* text : {"已完成", "扫描失败：无法解析路径：/x", "中文", "自动识别\n\n", "", "Scan cancelled"}) {
    EXPECT_EQ(translate(text, false), text);
  }
}

// This call takes no language switch and gives English. A lone line feed is two empty pieces,
// joined again into the same text.
TEST(Translate, TranslateLinesTranslatesEachPiece) {
  EXPECT_EQ(translate_lines("已完成\n扫描已取消"), "Completed\nScan cancelled");
  EXPECT_EQ(translate_lines("\n"), "\n");
}

// Each prefix is a template whose flagged value is the rest of the text, so translation goes one
// level deeper each time. The outermost 65 read in English and the inner 135 stay Chinese; the
// text is returned whole instead of being cut or refused.
TEST(Translate, DeeplyNestedValuesStopAtTheNestingLimit) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "扫描失败：";
  text += "x";
  std::string expected;
  for (int i = 0; i < 65; ++i) expected += "Scan failed: ";
  for (int i = 65; i < 200; ++i) expected += "扫描失败：";
  expected += "x";
  EXPECT_EQ(translate(text, true), expected);
}

TEST(Translate, LongValuesStillMatch) {
  // A capture of 300,000 characters must neither overflow nor make the match give up.
  const std::string long_value(300000, 'x');
  EXPECT_EQ(translate(long_value + "完成", true), long_value + " completed");
  // The value holds a full-width colon, a line feed inside and another at its end, characters that
  // the template has as fixed text too. The captures must still split at "计划目标：".
  const std::string lines = "a：b\n" + std::string(5000, 'y') + "\n";
  EXPECT_EQ(translate("计划源：" + lines + "\n计划目标：" + lines + "\n", true),
            "Planned source: " + lines + "\nPlanned target: " + lines + "\n");
}

TEST(Translate, ConcurrentCallersAgree) {
  const std::string text = "扫描失败：无法解析路径：/x";
  // Sized before the threads start and not resized afterwards. Each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    // The index is copied because the loop goes on changing it; text and results outlive the
    // threads and are taken by reference.
    threads.emplace_back([&, i] {
      for (int n = 0; n < 50; ++n) results[i] = translate(text, true);
    });
  }
  // Joining comes first, so that the results are read only after the last write.
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "Scan failed: Cannot resolve path: /x");
}

// Names and format parts play no role here: "{:08X}" takes the ready-made text "00000005" and does
// no formatting. Too few values leave the rest empty, as in "a1bc", and surplus values are
// ignored. A lone brace is not a placeholder and stays.
TEST(Fill, ReplacesPlaceholdersByPosition) {
  EXPECT_EQ(fill("扫描完成：{} 个条目；{} 项扫描问题", {"3", "1"}), "扫描完成：3 个条目；1 项扫描问题");
  EXPECT_EQ(fill("{name} 无法解析：{error}", {"pack.mcmeta", "坏"}), "pack.mcmeta 无法解析：坏");
  EXPECT_EQ(fill("0x{:08X}", {"00000005"}), "0x00000005");
  EXPECT_EQ(fill("a{}b{}c", {"1"}), "a1bc");
  EXPECT_EQ(fill("{x}", {"1", "2"}), "1");
  EXPECT_EQ(fill("no placeholders", {"1"}), "no placeholders");
  EXPECT_EQ(fill("{", {"1"}), "{");
}

// A count reads "1 file" and "0 files", "2 files" in English; Chinese keeps its one form.
TEST(Translate, CountsReadInTheSingularOnlyForOne) {
  // Each count chooses its own form, so one text can mix them: 0 sources, 2 versions, 1 world. The
  // choice compares the captured text with exactly "1", which is why 10, 11 and even 01 read in
  // the plural.
  const struct {
    const char* chinese;
    const char* english;
  } cases[] = {
      {"1 个来源 / 1 个版本 / 1 个游戏目录 / 1 张存档\n1 个资源包 / 1 个模组 / 1 个光影包 / 1 个数据包",
       "1 source / 1 version / 1 game directory / 1 world\n1 resource pack / 1 mod / 1 shader pack / 1 data pack"},
      {"0 个来源 / 2 个版本 / 11 个游戏目录 / 1 张存档\n10 个资源包 / 21 个模组 / 1 个光影包 / 0 个数据包",
       "0 sources / 2 versions / 11 game directories / 1 world\n10 resource packs / 21 mods / 1 shader pack / 0 data "
       "packs"},
      {"扫描完成：1 个条目；1 项扫描问题", "Scan complete: 1 item; 1 scan issue"},
      {"扫描完成：12 个条目；0 项扫描问题", "Scan complete: 12 items; 0 scan issues"},
      {"扫描完成：1 个条目", "Scan complete: 1 item"},
      {"空间分析：已读取 1 个文件", "Storage analysis: read 1 file"},
      {"空间分析：已读取 1 个文件，用时 1 秒", "Space analysis: read 1 file in 1 second"},
      {"空间分析：已读取 2 个文件，用时 0 秒", "Space analysis: read 2 files in 0 seconds"},
      {"备份 · /g/saves/W · 已读取 1 个文件", "Backup · /g/saves/W · Read 1 file"},
      {"逻辑占用 1.0 KiB / 1 个文件 / 1 项未读取", "Logical size 1.0 KiB / 1 file / 1 skipped"},
      {"只读重复候选检测：1 / 1 个文件", "Finding duplicates: 1 / 1 file"},
      {"复制：1 / 1 项完成；已完成", "Copy: 1 / 1 item completed; Completed"},
      {"复制：1 / 2 项完成；已完成", "Copy: 1 / 2 items completed; Completed"},
      {"1 个文件 · 34.0 B", "1 file · 34.0 B"},
      // A count that is not exactly 1 reads in the plural, whatever it starts or ends with.
      {"扫描完成：10 个条目；11 项扫描问题", "Scan complete: 10 items; 11 scan issues"},
      {"扫描完成：01 个条目", "Scan complete: 01 items"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translate(c.chinese, true), c.english) << c.chinese;
    // Chinese must come back as given, so the English forms cannot leak into it.
    EXPECT_EQ(translate(c.chinese, false), c.chinese);
  }
  // The two forms belong to English texts; a key's placeholders fill as before.
  EXPECT_EQ(fill("{|file|files} · {}", {"1", "2 B"}), "1 file · 2 B");
  // Without a value the whole placeholder becomes empty; neither form appears alone.
  EXPECT_EQ(fill("{|file|files}", {}), "");
}

TEST(Regex, EscapedLiteralsMatchThemselves) {
  // Holds the characters with a special meaning in patterns, Chinese text and a line feed. One
  // that is left unescaped would break the compile or change what matches.
  const std::string literal = "路径不能含有 ..：[翻译键] (a|b)* $^ \\ + ? {x}\n";
  auto regex = Regex::compile("(?s)^" + escape_literal(literal) + "$");
  ASSERT_TRUE(regex.ok()) << regex.error().chain();
  EXPECT_TRUE(regex->match(literal).has_value());
  // Two dots left unescaped would match "xx" too, so this line shows that they stand for
  // themselves.
  EXPECT_FALSE(regex->match("路径不能含有 xx：[翻译键] (a|b)* $^ \\ + ? {x}\n").has_value());
}

// In many regex engines "$" also matches before a final line feed. Here it must not, or a text
// with a trailing line feed would match and lose it.
TEST(Regex, DollarMatchesOnlyAtTheVeryEnd) {
  auto regex = Regex::compile("(?s)^a(.*?)b$");
  ASSERT_TRUE(regex.ok());
  EXPECT_TRUE(regex->match("axb").has_value());
  EXPECT_FALSE(regex->match("axb\n").has_value());
  // The (?s) flag lets the dot match a line feed. Index 0 of the captures is the first group, not
  // the whole match.
  auto captures = regex->match("a\nb");
  ASSERT_TRUE(captures.has_value());
  EXPECT_EQ((*captures)[0], "\n");
}

}  // namespace
// Texts the program assembles from its own parts read as English whole: the parts are translated too.
TEST(Translate, AssembledTextsTranslateTheirOwnParts) {
  // Ids and paths stay, the middle dot stays, and the full-width "：" and "；" become ": " and "; ".
  // In the fallback line the reader's message is already English and is kept, while the path
  // message beside it is translated.
  const std::pair<const char*, const char*> cases[] = {
      {"版本定义", "Version"},
      {"1797-5904-0 · 备份 · 已完成", "1797-5904-0 · Backup · Completed"},
      {"1797-5904-0 · 复制 · 未全部完成，请检查源、目标及临时副本",
       "1797-5904-0 · Copy · Incomplete; review sources, destinations and temporary copies"},
      {"复制完成", "Copy completed"},
      {"/g/saves/W：移入回收站完成", "/g/saves/W: Recycle completed"},
      {"备份 · /g/saves/W · 已读取 3 个文件", "Backup · /g/saves/W · Read 3 files"},
      {"候选组 2 · 共享目录 / 根目录文件", "Candidate group 2 · Shared directory / root files"},
      {"1 个重复候选组 / 2 个条目；已完整哈希 2 个文件、34.0 B。只读检测；未删除文件。内容变化后请重新检测",
       "1 duplicate group / 2 items; fully hashed 2 files, 34.0 B. Read-only scan. Rerun after content changes."},
      {"逻辑占用 1.0 KiB / 3 个文件 / 0 项未读取；已取消，结果不完整",
       "Logical size 1.0 KiB / 3 files / 0 skipped; cancelled, partial result"},
      {"替代信息：目录名 / 文件系统修改时间；level.dat: unexpected end of NBT data；level.dat_old: 路径不可访问：/w",
       "Fallback: folder name / filesystem modification time; level.dat: unexpected end of NBT data; level.dat_old: "
       "Path unavailable: /w"},
  };
  for (const auto& [text, english] : cases) EXPECT_EQ(translate(text, true), english) << text;
}

}  // namespace larkspan::i18n
