// The licence export: created once, kept when identical, refused when different or a link.

#include <gtest/gtest.h>

#include "app/licence_export.hpp"
#include "support/gzip.hpp"
#include "support/temp_dir.hpp"
#include "version/version.hpp"

namespace larkspan::licences {
namespace {

// The file name the program's version gives the licence file.
const std::string file_name = "Larkspan-" + std::string(program_version()) + "-licenses.txt";

TEST(LicenceExport, EmbeddedTextsInflateAndNameTheLibraries) {
  Result<std::string> text = inflate_notices();
  ASSERT_TRUE(text.ok()) << text.error().chain();
  // The names are searched in the inflated text, so an embedded notice that lost one of these
  // libraries fails here.
  for (const char* name : {"libsqlite3-0", "zlib1g", "libpng16-16", "libpcre2-8-0", "BLAKE3"}) {
    EXPECT_NE(text->find(name), std::string::npos) << name;
  }
}

TEST(LicenceExport, InflateRefusesDamagedAndOversizedStreams) {
  const std::string good = testing::gzip_compress("hello");
  EXPECT_EQ(*inflate_gzip_capped(good), "hello");
  // A gzip stream ends in an eight-byte trailer, checksum then length. Cutting six bytes leaves
  // the compressed data whole and breaks only the trailer, which must still be refused.
  Result<std::string> truncated = inflate_gzip_capped(good.substr(0, good.size() - 6));
  ASSERT_FALSE(truncated.ok());
  EXPECT_EQ(truncated.error().message(), "内置许可解压失败");
  EXPECT_EQ(inflate_gzip_capped("not gzip").error().message(), "内置许可解压失败");
  // One byte over the cap is refused and exactly the cap passes below, so the limit is inclusive.
  // A run of one letter compresses to very little, which shows that the inflated size is what
  // counts.
  Result<std::string> big = inflate_gzip_capped(testing::gzip_compress(std::string(kMaxNoticesBytes + 1, 'a')));
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().message(), "内置许可超出大小上限");
  EXPECT_TRUE(inflate_gzip_capped(testing::gzip_compress(std::string(kMaxNoticesBytes, 'a'))).ok());
}

TEST(LicenceExport, CreatesKeepsIdenticalAndRefusesDifferentOrLinkedFiles) {
  testing::TempDir dir;
  const auto data = std::filesystem::canonical(dir.path());
  Result<std::filesystem::path> first = export_notices(data);
  ASSERT_TRUE(first.ok()) << first.error().chain();
  EXPECT_EQ(*first, data / file_name);
  EXPECT_EQ(testing::read_file(*first), *inflate_notices());
  EXPECT_EQ(std::filesystem::status(*first).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the data folder's files are its owner's";
  // Taken before the second export: writing the same bytes again would move this time, so an equal
  // time means the file was not touched.
  const auto written = std::filesystem::last_write_time(*first);
  ASSERT_TRUE(export_notices(data).ok());  // identical: kept as it is
  EXPECT_EQ(std::filesystem::last_write_time(*first), written);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data), std::filesystem::directory_iterator()), 1);

  // An edited file under the expected name must survive: the export reports its full path and
  // leaves the content alone.
  dir.write(file_name, "edited");
  Result<std::filesystem::path> refused = export_notices(data);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "已有许可文件内容不同，请先手动移动该文件后重试：" + (data / file_name).string());
  EXPECT_EQ(testing::read_file(*first), "edited");

  testing::TempDir other;
  const auto linked = std::filesystem::canonical(other.path());
  // The target holds exactly the text an export would write, so comparing content alone would
  // accept it; the link itself is the reason for the refusal.
  const auto target = other.write("elsewhere.txt", *inflate_notices());
  std::filesystem::create_symlink(target, linked / file_name);
  EXPECT_FALSE(export_notices(linked).ok());
}

}  // namespace
}  // namespace larkspan::licences
