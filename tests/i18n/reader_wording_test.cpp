// The file readers' own messages read in Chinese inside Chinese texts, and as written in English.
#include <gtest/gtest.h>

#include <string>

#include "i18n/i18n.hpp"

namespace larkspan::i18n {
namespace {

TEST(ReaderWording, ChineseTextsShowTheReadersMessagesInChinese) {
  const std::pair<const char*, const char*> cases[] = {
      {"未识别版本定义：expected value at line 1 column 1", "未识别版本定义：此处应为 JSON 值（第 1 行第 1 列）"},
      {"替代信息：目录名 / 文件系统修改时间；level.dat: unexpected end of NBT data；level.dat_old: 路径不可访问：/w",
       "替代信息：目录名 / 文件系统修改时间；level.dat: NBT 数据意外结束；level.dat_old: 路径不可访问：/w"},
      {"launcher_profiles.json 无法解析：trailing comma at line 12 column 3",
       "launcher_profiles.json 无法解析：多余的逗号（第 12 行第 3 列）"},
      {"pack.mcmeta 无法解析：expected `,` or `}` at line 2 column 40",
       "pack.mcmeta 无法解析：此处应为“,”或“}”（第 2 行第 40 列）"},
      // No message of a reader: unchanged, a position phrase without numbers included.
      {"扫描完成：3 个条目", "扫描完成：3 个条目"},
      {"at line column", "at line column"},
  };
  for (const auto& [text, chinese] : cases) EXPECT_EQ(translate(text, false), chinese) << text;
  // English keeps the message as the reader wrote it.
  EXPECT_EQ(translate("未识别版本定义：expected value at line 1 column 1", true),
            "Unrecognized version definition: expected value at line 1 column 1");
}

}  // namespace
}  // namespace larkspan::i18n
