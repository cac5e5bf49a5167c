/*
 * Runs find_duplicates on real files in temporary folders and checks the groups, notes, counters
 * and progress it reports. Candidates are first collected and compared by size, and those that
 * share a size are hashed in full with BLAKE3, so a group means equal digests. Files that are
 * links, vanish or change on the way become notes and join no group. Events records the progress,
 * and its hook lets a test change a file or set the cancel flag at a known point of the scan. The
 * tests that do so depend on kHashProgressInterval, since reports that follow too quickly are
 * dropped.
 */
#include "duplicates/duplicate_finder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "support/temp_dir.hpp"

namespace larkspan::duplicates {
namespace {

namespace fs = std::filesystem;
using records::Item;
using records::ItemKind;

// Bytes run from 0 to 250 and start again, which is the input the BLAKE3 test vectors are defined
// on: byte 250 is 250, byte 251 is 0.
std::string pattern_bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

TEST(Blake3Hex, MatchesTheReferenceVectors) {
  struct Case {
    size_t length;
    const char* digest;
  };
  // BLAKE3 splits its input into chunks of 1024 bytes, so the last three lengths lie just below,
  // at and just above one chunk. 1025 is the first length that needs two chunks joined.
  const Case cases[] = {
      {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
      {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
      {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
      {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
  };
  for (const Case& c : cases) {
    const std::string input = pattern_bytes(c.length);
    EXPECT_EQ(blake3_hex(input.data(), input.size()), c.digest) << c.length;
  }
}

// Leaves `available` at its default; the test of an offline source clears it afterwards.
Item item(ItemKind kind, const fs::path& path, std::string owner = "Owner") {
  Item i;
  i.kind = kind;
  i.path = path;
  i.id = "x:" + path.string();
  i.name = path.filename().string();
  i.ownership = std::move(owner);
  return i;
}

// Records the events; `hook` runs on each Progress (on the finder's thread) before it is recorded.
struct Events {
  std::vector<Progress> progress;
  std::function<void(const Progress&)> hook;
  DuplicateEventSender sender() {
    // The sender holds a pointer to this Events, which must therefore stay in place until the scan
    // returns.
    return [this](DuplicateEvent e) {
      // std::get throws for any other alternative, so a finder that sent something besides
      // Progress would fail the test.
      const Progress& p = std::get<Progress>(e);
      if (hook) hook(p);
      progress.push_back(p);
      return true;
    };
  }
};

TEST(FindDuplicates, NoPackOrModFilesSendOneEmptyProgress) {
  testing::TempDir dir;
  const fs::path world = dir.write("saves/w/level.dat", "x");
  std::atomic<bool> cancel{false};
  Events events;
  DuplicateScan scan = find_duplicates({item(ItemKind::World, world)}, cancel, events.sender());
  ASSERT_EQ(events.progress.size(), 1u);
  EXPECT_EQ(events.progress[0].text, "只读重复候选检测：0 / 0 个文件");
  // With no files the fraction must be a plain 0, not the result of dividing zero by zero.
  EXPECT_EQ(events.progress[0].fraction, 0.0f);
  EXPECT_TRUE(scan.groups.empty());
  EXPECT_TRUE(scan.notes.empty());
  EXPECT_FALSE(scan.cancelled);
}

TEST(FindDuplicates, GroupsBySizeThenFullHash) {
  testing::TempDir dir;
  const std::string big = pattern_bytes(600000);
  std::vector<Item> items = {
      item(ItemKind::Mod, dir.write("mods/a.jar", big), "A"),
      item(ItemKind::ResourcePack, dir.write("resourcepacks/b.zip", "same-size-1"), "B"),
      item(ItemKind::Mod, dir.write("mods/c.jar", big), "C"),
      item(ItemKind::ShaderPack, dir.write("shaderpacks/d.zip", "same-size-2"), "D"),
      item(ItemKind::DataPack, dir.write("datapacks/e.zip", "unique"), "E"),
      item(ItemKind::Mod, dir.write("mods/empty1.jar", ""), "F"),
      item(ItemKind::Mod, dir.write("mods/empty2.jar", ""), "G"),
      item(ItemKind::ResourcePack, dir.write("resourcepacks/copy.zip", big), "H"),
  };
  // Not candidates: another kind, an offline source, a folder pack, the same file twice, and a second
  // name (hard link) of a file already taken, which frees nothing when it goes.
  items.push_back(item(ItemKind::World, dir.write("saves/x", big)));
  fs::create_hard_link(dir.path() / "mods/a.jar", dir.path() / "mods/a-link.jar");
  items.push_back(item(ItemKind::Mod, dir.path() / "mods/a-link.jar", "Link"));
  // If the link counted, e.zip would no longer have a unique size: both names would be hashed and
  // the 7 files below would become 9.
  fs::create_hard_link(dir.path() / "datapacks/e.zip", dir.path() / "resourcepacks/e-link.zip");
  items.push_back(item(ItemKind::ResourcePack, dir.path() / "resourcepacks/e-link.zip", "Link"));
  // The content equals the big group's, so this file would show up as a fourth member if the flag
  // were ignored.
  Item offline = item(ItemKind::Mod, dir.write("mods/offline.jar", big));
  offline.available = false;
  items.push_back(offline);
  items.push_back(item(ItemKind::ResourcePack, dir.mkdir("resourcepacks/folderpack")));
  // The extra "." makes this path differ from the first item's as text and as fs::path, although
  // it is the same file.
  items.push_back(item(ItemKind::Mod, dir.path() / "mods/./a.jar", "Again"));

  std::atomic<bool> cancel{false};
  Events events;
  DuplicateScan scan = find_duplicates(items, cancel, events.sender());
  EXPECT_TRUE(scan.notes.empty()) << ::testing::PrintToString(scan.notes);
  ASSERT_EQ(scan.groups.size(), 2u);
  // Size ascending: the empty files first, with the digest of empty input.
  EXPECT_EQ(scan.groups[0].file_size, 0u);
  EXPECT_EQ(scan.groups[0].digest, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  ASSERT_EQ(scan.groups[0].members.size(), 2u);
  EXPECT_EQ(scan.groups[1].file_size, 600000u);
  EXPECT_EQ(scan.groups[1].digest, blake3_hex(big.data(), big.size()));
  std::vector<std::string> owners;
  for (const Item& m : scan.groups[1].members) owners.push_back(m.ownership);
  // Members keep the order of the input, and a resource pack can share a group with mods.
  EXPECT_EQ(owners, (std::vector<std::string>{"A", "C", "H"}));
  // Equal sizes with different contents are hashed but form no group.
  EXPECT_EQ(scan.files_hashed, 7u);
  // The 7 files are two empty ones, two of 11 bytes and three of 600000, which makes 1800022
  // bytes. e.zip has a size of its own and is never read.
  EXPECT_EQ(scan.bytes_hashed, 3 * 600000u + 2 * 11u);
  ASSERT_FALSE(events.progress.empty());
  EXPECT_EQ(events.progress.front().text, "只读重复候选检测：0 / 7 个文件");
  EXPECT_EQ(events.progress.back().text, "只读重复候选检测：7 / 7 个文件");
  EXPECT_EQ(events.progress.back().fraction, 1.0f);
}

TEST(FindDuplicates, LinkedCandidatesAreNotedWithTheGuardsMessage) {
  testing::TempDir dir;
  const fs::path real = dir.write("store/a.jar", "abc");
  dir.write("mods/b.jar", "abc");
  fs::create_symlink(real, dir.path() / "mods/link.jar");
  // Covers a link in the middle of a path: a.jar itself is a regular file there, but its folder is
  // reached through a link.
  fs::create_directory_symlink(dir.path() / "store", dir.path() / "linked-folder");
  std::atomic<bool> cancel{false};
  // The empty sender shows that a scan can run without a receiver for its events.
  DuplicateScan scan = find_duplicates({item(ItemKind::Mod, dir.path() / "mods/link.jar"),
                                        item(ItemKind::Mod, dir.path() / "linked-folder/a.jar"),
                                        item(ItemKind::Mod, dir.path() / "mods/b.jar")},
                                       cancel, {});
  ASSERT_EQ(scan.notes.size(), 2u);
  for (const std::string& note : scan.notes) {
    EXPECT_NE(note.find("：默认不跟随符号链接或重解析点："), std::string::npos) << note;
  }
  // rfind with position 0 matches at the start alone, so this tests that the note begins with the
  // path of the first item.
  EXPECT_EQ(scan.notes[0].rfind((dir.path() / "mods/link.jar").string() + "：", 0), 0u);
  // Had the links been followed, the stored file and b.jar would have formed a group, since both
  // hold "abc".
  EXPECT_TRUE(scan.groups.empty());
  EXPECT_EQ(scan.files_hashed, 0u);  // b.jar's size is unique among the candidates
}

void append(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// Flips one bit of the first byte, so the file must not be empty. Length and path stay the same,
// leaving the size no way to show the change.
void rewrite_keeping_size(const fs::path& path) {
  std::string bytes = testing::read_file(path);
  bytes[0] = static_cast<char>(bytes[0] ^ 1);
  // The temporary stream closes at the end of this statement. The time has to be set after that,
  // because a later flush would overwrite it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // The five seconds make the new time differ even where the file system stores times coarsely.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
}

// Two 600000-byte candidates; `change` runs once on the first chunk of the first file ("0 / 2"
// after a read) or, with `before_hashing`, on the first Progress (before anything is read).
DuplicateScan scan_with_change(const testing::TempDir& dir, bool before_hashing,
                               const std::function<void(const fs::path&)>& change) {
  const std::string big = pattern_bytes(600000);
  const fs::path a = dir.write("mods/a.jar", big);
  dir.write("mods/b.jar", big);
  std::atomic<bool> cancel{false};
  Events events;
  int seen = 0;
  // The hook captures locals by reference, which works because find_duplicates calls it before
  // returning.
  events.hook = [&](const Progress&) {
    ++seen;
    if (seen == 1) {
      if (before_hashing) change(a);
      // Hold the first report so that the next one passes the throttle.
      std::this_thread::sleep_for(kHashProgressInterval + std::chrono::milliseconds(20));
    } else if (seen == 2 && !before_hashing) {
      change(a);
    }
  };
  return find_duplicates({item(ItemKind::Mod, a), item(ItemKind::Mod, dir.path() / "mods/b.jar")}, cancel,
                         events.sender());
}

TEST(FindDuplicates, RefusesFilesThatChangeDuringTheCheck) {
  struct Case {
    const char* what;
    bool before_hashing;
    std::function<void(const fs::path&)> change;
    const char* reason;
  };
  const Case cases[] = {
      {"grows while read", false, [](const fs::path& p) { append(p, std::string(100000, 'g')); },
       "读取期间文件大小已变化，跳过"},
      {"shrinks while read", false, [](const fs::path& p) { fs::resize_file(p, 100); },
       "读取期间文件已变化，无法确认重复，跳过"},
      {"rewritten with its size", false, rewrite_keeping_size, "读取期间文件已变化，无法确认重复，跳过"},
      {"size changed after collection", true, [](const fs::path& p) { append(p, "x"); },
       "候选文件类型或大小已变化，跳过"},
      {"replaced by a link after collection", true,
       [](const fs::path& p) {
         // The bytes reached through the link are the same as before, so the link itself has to be
         // the reason for the refusal.
         fs::rename(p, p.string() + ".moved");
         fs::create_symlink(p.string() + ".moved", p);
       },
       "默认不跟随符号链接或重解析点："},
      {"replaced by a folder after collection", true,
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "候选文件类型或大小已变化，跳过"},
      {"removed after collection", true, [](const fs::path& p) { fs::remove(p); }, "路径不可访问："},
  };
  for (const Case& c : cases) {
    // Each case needs a new folder, since the change leaves a.jar altered, replaced or gone.
    testing::TempDir dir;
    DuplicateScan scan = scan_with_change(dir, c.before_hashing, c.change);
    ASSERT_EQ(scan.notes.size(), 1u) << c.what;
    EXPECT_EQ(scan.notes[0].rfind((dir.path() / "mods/a.jar").string() + "：", 0), 0u) << scan.notes[0];
    EXPECT_NE(scan.notes[0].find(c.reason), std::string::npos) << c.what << ": " << scan.notes[0];
    EXPECT_TRUE(scan.groups.empty()) << c.what;
    // b.jar is untouched and still hashed to the end, but a single remaining file makes no group.
    EXPECT_EQ(scan.files_hashed, 1u) << c.what;
  }
}

TEST(FindDuplicates, CancellingKeepsTheGroupsFinishedBeforeIt) {
  testing::TempDir dir;
  const std::string big = pattern_bytes(600000);
  // Smaller sizes are handled first, so the two 4-byte files form a finished group before c.jar is
  // opened. The missing file is dropped during collection, which leaves the total at 4.
  std::vector<Item> items = {item(ItemKind::Mod, dir.write("a.jar", "tiny")),
                             item(ItemKind::Mod, dir.write("b.jar", "tiny")),
                             item(ItemKind::Mod, dir.write("c.jar", big)), item(ItemKind::Mod, dir.write("d.jar", big)),
                             item(ItemKind::Mod, dir.path() / "missing.jar")};
  std::atomic<bool> cancel{false};
  Events events;
  int cancel_seen = 0;
  // Every report passes the throttle; cancel once the big file c.jar has had its first chunk read.
  events.hook = [&](const Progress& p) {
    std::this_thread::sleep_for(kHashProgressInterval + std::chrono::milliseconds(10));
    // The counter goes up just for reports with this text. The first comes before c.jar has been
    // read, the second after its first chunk, and that one sets the flag.
    if (p.text == "只读重复候选检测：2 / 4 个文件" && ++cancel_seen == 2) cancel = true;
  };
  DuplicateScan scan = find_duplicates(items, cancel, events.sender());
  EXPECT_TRUE(scan.cancelled);
  ASSERT_EQ(scan.groups.size(), 1u);
  EXPECT_EQ(scan.groups[0].file_size, 4u);
  EXPECT_EQ(scan.files_hashed, 2u);
  // The 8 bytes are the two small files. The chunk read from c.jar counts as bytes although the
  // file does not count as hashed.
  EXPECT_EQ(scan.bytes_hashed, 8u + kReadChunk);
  ASSERT_EQ(scan.notes.size(), 1u);  // the missing file, noted during the collection
  EXPECT_NE(scan.notes[0].find("missing.jar：路径不可访问："), std::string::npos) << scan.notes[0];

  std::atomic<bool> already{true};
  Events none;
  DuplicateScan early = find_duplicates(items, already, none.sender());
  EXPECT_TRUE(early.cancelled);
  EXPECT_TRUE(early.groups.empty());
  // A flag set before the start suppresses even the first progress report.
  EXPECT_TRUE(none.progress.empty());
}

}  // namespace
}  // namespace larkspan::duplicates
