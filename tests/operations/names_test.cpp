/*
 * Pins down which names are accepted for a file or folder and how a free target path is found. The
 * name rules run from a table that compares exact messages. The target tests use a real temporary
 * folder together with a set of claimed names, which unique_target extends as it hands out names;
 * calls that share a set therefore depend on the order they are made in.
 */
#include "operations/names.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace larkspan::operations {
namespace {

using testing::TempDir;

TEST(ValidateName, AcceptsAndRefusesByTheNameRules) {
  const std::string invalid(kInvalidNameText);
  const std::string device = "不能使用 Windows 保留设备名";
  std::string chinese200;
  for (int i = 0; i < 200; ++i) chinese200 += "字";
  // The cases sit on both sides of each limit: 200 letters pass and 201 fail, com0 is a device
  // name and COM10 is not. Device names match in either case and with an extension, as in Con.txt,
  // but only as a whole, so console passes. The reserved .larkspan- prefix is case-sensitive.
  struct Case {
    std::string name;
    std::string error;  // empty: accepted
  } cases[] = {
      {"World.zip", ""},
      {"World.", invalid},
      {"World ", invalid},
      {".", invalid},
      {"..", invalid},
      {"", invalid},
      {"a/b", invalid},
      {"a\\b", invalid},
      {"a:b", invalid},
      {"tab\there", invalid},
      {"c1\xC2\x85", invalid},  // U+0085
      {".larkspan-x", invalid},
      {".Larkspan-x", ""},
      {std::string(201, 'a'), invalid},
      {chinese200 + "字", invalid},
      {std::string(256, 'a').substr(0, 200), ""},
      {"con", device},
      {"Con.txt", device},
      {"LPT9.log", device},
      {"CONOUT$", device},
      {"com0", device},
      {"CON1", ""},
      {"COM10", ""},
      {"console", ""},
  };
  for (const Case& c : cases) {
    Status result = validate_name(c.name);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok()) << c.name << ": " << result.error().chain();
    } else {
      // Has to stop the test on an unexpected success, because the next line reads the error.
      ASSERT_FALSE(result.ok()) << c.name;
      EXPECT_EQ(result.error().message(), c.error) << c.name;
    }
  }
}

TEST(ValidateName, CountsCharactersButKeepsTheByteLimitOfThisSystem) {
  // 200 three-byte characters are 600 bytes: too long for a name on this system's file systems.
  std::string chinese85;
  for (int i = 0; i < 85; ++i) chinese85 += "字";  // 255 bytes
  EXPECT_TRUE(validate_name(chinese85).ok());
  // This is 86 characters, far below the character limit, but 256 bytes, one more than the byte
  // limit.
  EXPECT_FALSE(validate_name(chinese85 + "a").ok());
}

TEST(UniqueTarget, StopsOrNumbersAroundTakenNames) {
  TempDir dir;
  dir.mkdir("World");
  dir.mkdir("World (1)");
  dir.write("pack.zip", "x");
  // The link's target does not exist, so a check that follows links would call this name free
  // although the folder already has an entry under it.
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling");
  std::set<std::string> claimed;

  Result<std::filesystem::path> stop = unique_target(dir.path(), "World", ConflictPolicy::Stop, claimed);
  ASSERT_FALSE(stop.ok());
  EXPECT_EQ(stop.error().message(),
            "目标重名，未覆盖：" + (dir.path() / "World").string() + "；可选择自动加序号后重新预览");

  Result<std::filesystem::path> numbered = unique_target(dir.path(), "World", ConflictPolicy::AddNumber, claimed);
  ASSERT_TRUE(numbered.ok());
  // "World" and "World (1)" are on disk, so 2 is the first free number.
  EXPECT_EQ(*numbered, dir.path() / "World (2)");
  // The number goes before the extension; a name that is still free, like the next two, stays
  // unchanged.
  EXPECT_EQ(*unique_target(dir.path(), "pack.zip", ConflictPolicy::AddNumber, claimed), dir.path() / "pack (1).zip");
  EXPECT_EQ(*unique_target(dir.path(), "a.b.c", ConflictPolicy::AddNumber, claimed), dir.path() / "a.b.c");
  EXPECT_EQ(*unique_target(dir.path(), ".cfg", ConflictPolicy::AddNumber, claimed), dir.path() / ".cfg");
  EXPECT_FALSE(unique_target(dir.path(), "dangling", ConflictPolicy::Stop, claimed).ok());
}

TEST(UniqueTarget, TwoUnitsOfOnePlanNeverGetTheSameName) {
  TempDir dir;
  std::set<std::string> claimed;
  EXPECT_EQ(*unique_target(dir.path(), "a.b.c", ConflictPolicy::AddNumber, claimed), dir.path() / "a.b.c");
  // Nothing is on disk here: the clash comes from the name claimed by the call above. Only the
  // last dot starts the extension, so the number follows "a.b".
  EXPECT_EQ(*unique_target(dir.path(), "a.b.c", ConflictPolicy::AddNumber, claimed), dir.path() / "a.b (1).c");
  EXPECT_EQ(*unique_target(dir.path(), ".cfg", ConflictPolicy::AddNumber, claimed), dir.path() / ".cfg");
  // A leading dot does not start an extension, so the number goes at the end.
  EXPECT_EQ(*unique_target(dir.path(), ".cfg", ConflictPolicy::AddNumber, claimed), dir.path() / ".cfg (1)");
  std::set<std::string> fresh;
  ASSERT_TRUE(unique_target(dir.path(), "X", ConflictPolicy::Stop, fresh).ok());
  // Under Stop, a name that is merely claimed is refused just like one on disk.
  EXPECT_FALSE(unique_target(dir.path(), "X", ConflictPolicy::Stop, fresh).ok());
}

}  // namespace
}  // namespace larkspan::operations
