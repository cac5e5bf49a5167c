// The ZIP structure check: what passes and the exact refusal texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/archive_check.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::content {
namespace {

using testing::ZipEntrySpec;
using testing::ZipWriter;

// Builds ZIP archives in memory with ZipWriter, spoils them in small ways and compares the answer
// of check_zip_structure with the exact text expected. check runs the structure check on the
// bytes, and refusal turns its result into a string, "<passed>" or the error's message, so that
// accepted and refused archives share one comparison. The tables start from an archive that passes
// and mostly change one field, which ties each refusal to its cause. Archives are built or copied
// anew for each case, so nothing carries over from one to the next.
Result<ZipArchive> check(std::string bytes) { return check_zip_structure(memory_input(std::move(bytes))); }

std::string refusal(std::string bytes) {
  Result<ZipArchive> result = check(std::move(bytes));
  return result ? std::string("<passed>") : result.error().message();
}

// The valid starting point for the tables. It returns the writer and not the bytes, so a case can
// still change fields that take effect in build().
ZipWriter one_entry() {
  ZipWriter zip;
  zip.add("pack.mcmeta", "{}");
  return zip;
}

// Offset of the first central-directory record of an archive built by ZipWriter.
size_t central_offset(const std::string& bytes) { return bytes.find(std::string("PK\x01\x02", 4)); }

TEST(ArchiveCheck, SmallestArchives) {
  // The end record of a ZIP takes 22 bytes without a comment, so 21 bytes cannot hold one. An
  // empty archive is that record alone and passes.
  EXPECT_EQ(refusal(std::string(21, '\0')), archive_text::kEndMissing);
  Result<ZipArchive> empty = check(ZipWriter().build());
  ASSERT_TRUE(empty) << empty.error().chain();
  EXPECT_TRUE(empty->entries().empty());
  EXPECT_EQ(ZipWriter().build().size(), 22u);
}

TEST(ArchiveCheck, CommentMustReachTheEndExactly) {
  ZipWriter zip = one_entry();
  zip.comment = "made by hand";
  EXPECT_EQ(refusal(zip.build()), "<passed>");
  // With one byte behind it, the comment's stored length no longer reaches the end of the file.
  zip.trailing = "x";
  EXPECT_EQ(refusal(zip.build()), archive_text::kEndDamaged);
  // Long enough for an end record yet without one: the answer is damaged, not missing as for the
  // 21 bytes above.
  EXPECT_EQ(refusal(std::string(100, 'z')), archive_text::kEndDamaged);
}

TEST(ArchiveCheck, EndRecordRefusals) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(ZipWriter&);
    std::string_view expected;
  };
  // 0xFFFF and 0xFFFFFFFF are the format's markers for a value kept in ZIP64 records, which this
  // archive does not have. The count of 40001 is refused for the limit although only one record
  // exists, so the limit is tested before the records are walked.
  const std::vector<Case> cases = {
      {"disk number", [](ZipWriter& z) { z.end_disk = 1; }, archive_text::kSplit},
      {"directory disk", [](ZipWriter& z) { z.end_directory_disk = 1; }, archive_text::kSplit},
      {"entries 0xFFFF", [](ZipWriter& z) { z.end_total_entries = 0xFFFF; }, archive_text::kCountOrZip64Missing},
      {"disk entries differ", [](ZipWriter& z) { z.end_disk_entries = 2; }, archive_text::kCountOrZip64Missing},
      {"size 0xFFFFFFFF", [](ZipWriter& z) { z.end_directory_size = 0xFFFFFFFFu; }, archive_text::kCountOrZip64Missing},
      {"offset 0xFFFFFFFF", [](ZipWriter& z) { z.end_directory_offset = 0xFFFFFFFFu; },
       archive_text::kCountOrZip64Missing},
      {"40001 entries", [](ZipWriter& z) { z.end_total_entries = 40001; }, archive_text::kOverLimit},
      {"offset off by one", [](ZipWriter& z) { z.end_directory_offset = 1; }, archive_text::kDirectoryRange},
      {"count above records", [](ZipWriter& z) { z.end_total_entries = 2; }, archive_text::kRecordIncomplete},
      {"count below records",
       [](ZipWriter& z) {
         // Two records are written but one is declared, so the directory is longer than the
         // counted records account for.
         z.add("second", "2");
         z.end_total_entries = 1;
       },
       archive_text::kCountOrLength},
  };
  for (const Case& c : cases) {
    ZipWriter zip = one_entry();
    c.change(zip);
    EXPECT_EQ(refusal(zip.build()), c.expected) << c.what;
  }
  // An archive glued behind a stub keeps offsets that count from its own start.
  EXPECT_EQ(refusal("MZ stub" + one_entry().build()), archive_text::kDirectoryRange);
  ZipWriter adjusted = one_entry();
  // Unlike text put in front of finished bytes, the prefix is known to the writer, which includes
  // it in the offsets.
  adjusted.prefix = "MZ stub";
  EXPECT_EQ(refusal(adjusted.build()), "<passed>");
}

TEST(ArchiveCheck, Zip64Records) {
  struct Case {
    const char* what;
    void (*change)(ZipWriter&);
    std::string_view expected;
  };
  // The offset 0xFFFFFFFFFFFFFFF0 lies so near the top of 64 bits that adding the 56 bytes of a
  // ZIP64 end record would wrap around to 40. It must be refused as out of range and not pass as a
  // small number.
  const std::vector<Case> cases = {
      {"valid", [](ZipWriter&) {}, "<passed>"},
      {"two disks", [](ZipWriter& z) { z.zip64_locator_disks = 2; }, archive_text::kSplitZip64},
      {"record on disk 1", [](ZipWriter& z) { z.zip64_locator_disk = 1; }, archive_text::kSplitZip64},
      {"record past locator", [](ZipWriter& z) { z.zip64_record_offset = 0xFFFFFFFFFFFFFFF0ull; },
       archive_text::kZip64OutOfRange},
      {"gap before locator", [](ZipWriter& z) { z.zip64_gap = 1; }, archive_text::kZip64Damaged},
      {"disk entries differ", [](ZipWriter& z) { z.zip64_disk_entries = 5; }, archive_text::kZip64Damaged},
      {"40001 entries", [](ZipWriter& z) { z.zip64_total_entries = 40001; }, archive_text::kOverLimit},
      {"count above records", [](ZipWriter& z) { z.zip64_total_entries = 2; }, archive_text::kRecordIncomplete},
  };
  for (const Case& c : cases) {
    ZipWriter zip = one_entry();
    zip.zip64 = true;
    c.change(zip);
    EXPECT_EQ(refusal(zip.build()), c.expected) << c.what;
  }
}

TEST(ArchiveCheck, EntryCountLimit) {
  // 40000 entries pass and 40001 do not, with either kind of end record. Both counts fit the
  // 16-bit field, so the plain archive can state them. The running numbers serve as names, so that
  // no duplicate is refused in place of the count.
  for (const size_t count : {40000u, 40001u}) {
    for (const bool zip64 : {false, true}) {
      ZipWriter zip;
      zip.zip64 = zip64;
      for (size_t i = 0; i < count; ++i) {
        zip.add(std::to_string(i), "");
      }
      EXPECT_EQ(refusal(zip.build()), count == 40000 ? "<passed>" : archive_text::kOverLimit)
          << count << " entries, zip64 " << zip64;
    }
  }
}

TEST(ArchiveCheck, DirectorySizeLimit) {
  // 128 records of exactly 64 KiB make a directory of exactly 8 MiB.
  for (const size_t extra_bytes : {0u, 1u}) {
    ZipWriter zip;
    for (int i = 0; i < 128; ++i) {
      ZipEntrySpec entry;
      // Pads the number to three digits, so 7 gives "e007" and each name has four bytes. The
      // subtraction cannot go below zero because i ends at 127.
      entry.name = "e" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i);
      // The fixed part of a central record is 46 bytes, so 65536 - 46 - 4 = 65486 bytes of extra
      // field fill it to 64 KiB and still fit the 16-bit length. Only the first record gets the
      // additional byte that takes the directory past 8 MiB.
      entry.central_extra = std::string(65536 - 46 - entry.name.size() + (i == 0 ? extra_bytes : 0), '\x7f');
      zip.add(std::move(entry));
    }
    EXPECT_EQ(refusal(zip.build()), extra_bytes == 0 ? "<passed>" : archive_text::kOverLimit);
  }
}

TEST(ArchiveCheck, CentralRecordRefusals) {
  const std::string good = one_entry().build();
  const size_t at = central_offset(good);

  std::string bad_signature = good;
  // The third byte of the signature, \x01, becomes 9, while the end record still points here.
  bad_signature[at + 2] = 9;
  EXPECT_EQ(refusal(bad_signature), archive_text::kRecordDamaged);

  std::string long_name = good;
  // Offset 28 is the low byte of the name length. It goes from 11 to 255, while the whole
  // directory has 46 + 11 = 57 bytes.
  long_name[at + 28] = static_cast<char>(0xFF);  // the name runs past the directory
  EXPECT_EQ(refusal(long_name), archive_text::kRecordOutOfRange);

  struct Case {
    const char* what;
    void (*change)(ZipEntrySpec&);
    std::string_view expected;
  };
  // The upper 16 bits of the external attributes carry the Unix mode: 0xA1FF is a symbolic link,
  // 0x81A4 a regular file with mode 0644. Flag bit 0 marks encryption; bit 3, a data descriptor,
  // is accepted.
  const std::vector<Case> cases = {
      {"other disk", [](ZipEntrySpec& e) { e.disk_start = 1; }, archive_text::kOtherDisk},
      {"encrypted", [](ZipEntrySpec& e) { e.flags = 1; }, archive_text::kEncrypted},
      {"unix link", [](ZipEntrySpec& e) { e.external_attributes = 0xA1FF0000u; }, archive_text::kLinkEntry},
      {"regular file mode", [](ZipEntrySpec& e) { e.external_attributes = 0x81A40000u; }, "<passed>"},
      {"data descriptor flag", [](ZipEntrySpec& e) { e.flags = 8; }, "<passed>"},
  };
  for (const Case& c : cases) {
    ZipEntrySpec entry{.name = "x.json", .data = "{}"};
    c.change(entry);
    ZipWriter zip;
    zip.add(std::move(entry));
    EXPECT_EQ(refusal(zip.build()), c.expected) << c.what;
  }
}

TEST(ArchiveCheck, EntryNames) {
  // The explicit length 3 keeps the NUL inside the name; without it the string would end after
  // "a". The last name is one byte over the longest that passes below.
  const std::vector<std::string> unsafe = {
      "/x", "../x", "a/./b", "a/..", "C:x", "a\\b", std::string("a\0b", 3), "", ".", "x/../y", std::string(1025, 'n')};
  for (const std::string& name : unsafe) {
    ZipWriter zip;
    zip.add(name, "1");
    EXPECT_EQ(refusal(zip.build()), archive_text::kUnsafeName) << name;
  }
  // Dots are refused only as whole components, so "..a" and "a.." pass, as do a doubled and a
  // closing slash.
  const std::vector<std::string> safe = {"a//b", "dir/", "..a", "a..", ".hidden", std::string(1024, 'n'), "ü/é.txt"};
  for (const std::string& name : safe) {
    ZipWriter zip;
    zip.add(name, "1");
    EXPECT_EQ(refusal(zip.build()), "<passed>") << name;
  }
}

TEST(ArchiveCheck, DuplicateNamesAreComparedByteForByte) {
  ZipWriter differing_case;
  differing_case.add("A.txt", "1").add("a.txt", "2");
  Result<ZipArchive> passed = check(differing_case.build());
  ASSERT_TRUE(passed);
  ASSERT_NE(passed->find("A.txt"), nullptr);
  EXPECT_EQ(passed->find("a.txt")->uncompressed_size, 1u);
  EXPECT_EQ(passed->find("A.TXT"), nullptr);

  ZipWriter same;
  // The repeated name is not adjacent, so comparing neighbours alone would miss it.
  same.add("a.txt", "1").add("b", "").add("a.txt", "2");
  EXPECT_EQ(refusal(same.build()), archive_text::kDuplicateName);
}

TEST(ArchiveCheck, Zip64SizesInTheExtraField) {
  ZipWriter zip;
  zip.add(ZipEntrySpec{.name = "big.bin", .data = "content", .zip64_sizes = true});
  Result<ZipArchive> passed = check(zip.build());
  ASSERT_TRUE(passed) << passed.error().chain();
  // The 7 bytes of "content": the size comes from the extra field.
  EXPECT_EQ(passed->find("big.bin")->uncompressed_size, 7u);

  // Sizes that say "in the ZIP64 field" without such a field: the reader, not the check, refuses.
  ZipWriter missing;
  missing.add(ZipEntrySpec{.name = "big.bin", .data = "content", .uncompressed_size = 0xFFFFFFFFu});
  Result<ZipArchive> refused = check(missing.build());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), archive_text::kReaderFailed);
  // The message stays general, and the reader's own words travel in the cause, which chain()
  // includes.
  ASSERT_NE(refused.error().cause(), nullptr);
  EXPECT_NE(refused.error().chain().find("ZIP64 extra field"), std::string::npos);
}

TEST(ArchiveCheck, ChecksBeforeTheReaderForEveryRecord) {
  // The reader's problem with the first record does not hide the check's refusal of a later one.
  ZipWriter zip;
  // Alone, this entry would give kReaderFailed, as the test above shows. Getting kUnsafeName means
  // the later record was checked before the reader's complaint was reported.
  zip.add(ZipEntrySpec{.name = "a", .data = "1", .uncompressed_size = 0xFFFFFFFFu});
  zip.add(ZipEntrySpec{.name = "../b", .data = "2"});
  EXPECT_EQ(refusal(zip.build()), archive_text::kUnsafeName);
}

}  // namespace
}  // namespace larkspan::content
