/*
 * Exercises lock_worlds, which turns a list of units into open descriptors that hold a lock on the
 * session.lock of the worlds those units touch. The tests build worlds in a temporary folder, call
 * lock_worlds, and in several cases ask through foreign_exclusive_probe whether another process
 * could still lock the file. ForeignLock plays the opposite part: it holds a lock first, so that
 * lock_worlds has to fail. The returned descriptors own the locks, so a result must stay alive for
 * as long as a test expects Busy.
 */
#include "recycle/world_locks.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>

#include "paths/paths.hpp"
#include "recycle/child_process.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;
using records::ItemKind;
using records::Unit;
using testing::foreign_exclusive_probe;
using testing::ForeignLock;
using testing::ProbeResult;

// Fields not set here keep their defaults. An Instance case that wants whole_instance has to pass
// std::nullopt for the destination to reach the last parameter.
Unit unit_of(ItemKind kind, const fs::path& source, std::optional<fs::path> destination = std::nullopt,
             bool whole_instance = false) {
  Unit unit;
  unit.kind = kind;
  unit.source = source;
  unit.destination = std::move(destination);
  unit.whole_instance = whole_instance;
  return unit;
}

// GoogleTest builds a new fixture object for each test, so temp_ starts fresh and the Alpha of one
// test never meets the Alpha of another. It is destroyed after the test body, when the locks held
// in local variables are already closed.
class WorldLocksTest : public ::testing::Test {
 protected:
  // A world folder under saves/, with its lock file unless told otherwise.
  fs::path world(const std::string& name, bool with_lock = true) {
    fs::path dir = temp_.mkdir("game/saves/" + name);
    temp_.write("game/saves/" + name + "/level.dat", "level");
    if (with_lock) temp_.write("game/saves/" + name + "/session.lock", "\xE2\x98\x83");
    return dir;
  }
  fs::path lock_of(const fs::path& world) { return world / "session.lock"; }

  testing::TempDir temp_;
};

TEST_F(WorldLocksTest, HeldLockStopsTheGameUntilReleased) {
  const fs::path w = world("Alpha");
  Result<std::vector<platform::UniqueFd>> locks = lock_worlds({unit_of(ItemKind::World, w)});
  ASSERT_TRUE(locks) << locks.error().chain();
  ASSERT_EQ(locks->size(), 1u);
  // Another process (the game) cannot lock the file, not even bytes past its current end.
  EXPECT_EQ(foreign_exclusive_probe(lock_of(w)), ProbeResult::Busy);
  // The lock file holds three bytes and 1 << 20 is 1,048,576, so this probe lies far past the end.
  // A lock on the existing bytes alone would let it through.
  EXPECT_EQ(foreign_exclusive_probe(lock_of(w), 1 << 20, 1), ProbeResult::Busy);
  // A second shared lock of ours coexists with the first.
  Result<std::vector<platform::UniqueFd>> again = lock_worlds({unit_of(ItemKind::World, w)});
  EXPECT_TRUE(again) << again.error().chain();
  // Overwriting the result with an error destroys the vector it held and closes the second set of
  // descriptors. Both sets must go before the last probe, since one remaining shared lock is
  // enough to keep an exclusive one out.
  again = Error("dropped");
  locks->clear();
  EXPECT_EQ(foreign_exclusive_probe(lock_of(w)), ProbeResult::Taken);
}

TEST_F(WorldLocksTest, LockStaysHeldWhileTheWorldFolderIsRenamed) {
  const fs::path w = world("Moving");
  Result<std::vector<platform::UniqueFd>> locks = lock_worlds({unit_of(ItemKind::World, w)});
  ASSERT_TRUE(locks) << locks.error().chain();
  const fs::path moved = w.parent_path() / "Moved";
  // The lock belongs to the open file, not to its path, so it follows the folder. The probes use
  // the new path because the old one no longer exists.
  fs::rename(w, moved);
  EXPECT_EQ(foreign_exclusive_probe(lock_of(moved)), ProbeResult::Busy);
  locks->clear();
  EXPECT_EQ(foreign_exclusive_probe(lock_of(moved)), ProbeResult::Taken);
}

TEST_F(WorldLocksTest, WorldInUseByAnotherProcessIsRefusedWithoutCause) {
  const fs::path w = world("Busy");
  {
    // The inner scope ends the foreign lock, so the second lock_worlds call below finds the same
    // world free again.
    ForeignLock game(lock_of(w));
    ASSERT_TRUE(game.held());
    Result<std::vector<platform::UniqueFd>> locks = lock_worlds({unit_of(ItemKind::World, w)});
    ASSERT_FALSE(locks);
    EXPECT_EQ(locks.error().message(), "存档运行锁被占用，请退出游戏：" + paths::display_text(w));
    // A busy lock carries no underlying error. The last test expects the reverse for a
    // session.lock that is not a regular file, which lets a caller tell the two refusals apart.
    EXPECT_EQ(locks.error().cause(), nullptr);
  }
  Result<std::vector<platform::UniqueFd>> locks = lock_worlds({unit_of(ItemKind::World, w)});
  EXPECT_TRUE(locks) << locks.error().chain();
}

TEST_F(WorldLocksTest, FailureReleasesTheLocksAlreadyTaken) {
  const fs::path a = world("A");
  const fs::path b = world("B");
  const fs::path c = world("C");
  // The busy world is last in the list, so A and B can be locked before the call fails on C. The
  // failed result is still in scope at the probes, so Taken means the call itself let go of them.
  ForeignLock game(lock_of(c));
  ASSERT_TRUE(game.held());
  Result<std::vector<platform::UniqueFd>> locks = lock_worlds(
      {unit_of(ItemKind::World, a), unit_of(ItemKind::World, b), unit_of(ItemKind::World, c)});
  ASSERT_FALSE(locks);
  EXPECT_EQ(locks.error().message(), "存档运行锁被占用，请退出游戏：" + paths::display_text(c));
  EXPECT_EQ(foreign_exclusive_probe(lock_of(a)), ProbeResult::Taken);
  EXPECT_EQ(foreign_exclusive_probe(lock_of(b)), ProbeResult::Taken);
}

TEST_F(WorldLocksTest, WorldsTouchedByUnitKinds) {
  const fs::path alpha = world("Alpha");
  const fs::path beta = world("Beta");
  world("Gamma");
  const fs::path bare = world("Bare", /*with_lock=*/false);
  temp_.write("game/saves/loose-file", "x");
  // A link among the worlds of a whole instance is passed over without an error, whereas a World
  // unit that names a link directly is refused, as LinksAreRefused checks.
  fs::create_directory_symlink(beta, temp_.path() / "game/saves/LinkToBeta");
  const fs::path pack1 = temp_.mkdir("game/saves/Alpha/datapacks/one");
  const fs::path pack2 = temp_.write("game/saves/Alpha/datapacks/two.zip", "zip");

  struct Case {
    const char* name;
    std::vector<Unit> units;
    size_t expected;
  };
  // The expected number counts descriptors, not units. For the whole instance, Alpha, Beta and
  // Gamma give 3: Bare has no lock file, loose-file is no folder, LinkToBeta is a link, and the
  // extra Alpha unit adds nothing. A pack at Alpha/datapacks/one belongs to the folder two levels
  // up, which /pack does not have, hence 0.
  const std::vector<Case> cases = {
      {"world without lock file", {unit_of(ItemKind::World, bare)}, 0},
      {"two data packs of one world lock it once",
       {unit_of(ItemKind::DataPack, pack1), unit_of(ItemKind::DataPack, pack2)},
       1},
      {"data pack copied into another world locks both",
       {unit_of(ItemKind::DataPack, pack1, beta / "datapacks" / "one")},
       2},
      {"whole instance locks each real world folder once",
       {unit_of(ItemKind::Instance, temp_.path() / "game", std::nullopt, true), unit_of(ItemKind::World, alpha)},
       3},
      {"whole instance without saves", {unit_of(ItemKind::Instance, temp_.mkdir("empty"), std::nullopt, true)}, 0},
      {"other kinds touch no world", {unit_of(ItemKind::Mod, temp_.write("game/mods/m.jar", "jar"))}, 0},
      {"instance unit that is not whole", {unit_of(ItemKind::Instance, temp_.path() / "game")}, 0},
      {"data pack at the top", {unit_of(ItemKind::DataPack, fs::path("/pack"))}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::vector<platform::UniqueFd>> locks = lock_worlds(c.units);
    ASSERT_TRUE(locks) << locks.error().chain();
    EXPECT_EQ(locks->size(), c.expected);
  }

  // The target world of a copied data pack is really locked.
  Result<std::vector<platform::UniqueFd>> locks = lock_worlds(
      {unit_of(ItemKind::DataPack, pack1, beta / "datapacks" / "one")});
  ASSERT_TRUE(locks);
  // The counts in the table cannot tell which files were locked, so the worlds of both source and
  // destination are probed.
  EXPECT_EQ(foreign_exclusive_probe(lock_of(alpha)), ProbeResult::Busy);
  EXPECT_EQ(foreign_exclusive_probe(lock_of(beta)), ProbeResult::Busy);
}

// The link sits in a different place each time: the lock file, the world folder, the saves folder.
// The message names the link itself, which need not be the unit's source.
TEST_F(WorldLocksTest, LinksAreRefused) {
  const fs::path real = world("Real");
  const fs::path other = temp_.write("elsewhere/session.lock", "x");
  const fs::path linked = temp_.mkdir("game/saves/Linked");
  fs::create_symlink(other, linked / "session.lock");
  Result<std::vector<platform::UniqueFd>> locks = lock_worlds({unit_of(ItemKind::World, linked)});
  ASSERT_FALSE(locks);
  EXPECT_EQ(locks.error().message(), "默认不跟随符号链接或重解析点：" + paths::display_text(linked / "session.lock"));

  // A world reached through a linked folder.
  const fs::path via_link = temp_.path() / "game/saves/ViaLink";
  fs::create_directory_symlink(real, via_link);
  locks = lock_worlds({unit_of(ItemKind::World, via_link)});
  ASSERT_FALSE(locks);
  EXPECT_EQ(locks.error().message(), "默认不跟随符号链接或重解析点：" + paths::display_text(via_link));

  // An instance whose "saves" is a link.
  const fs::path instance = temp_.mkdir("inst");
  fs::create_directory_symlink(temp_.path() / "game/saves", instance / "saves");
  locks = lock_worlds({unit_of(ItemKind::Instance, instance, std::nullopt, true)});
  ASSERT_FALSE(locks);
  EXPECT_EQ(locks.error().message(), "默认不跟随符号链接或重解析点：" + paths::display_text(instance / "saves"));
}

TEST_F(WorldLocksTest, LockFileThatIsNotAFileIsRefusedWithCause) {
  const fs::path fifo_world = world("Fifo", false);
  // The worlds are made without a lock file because mkfifo fails on an existing path. Opening a
  // FIFO only for reading or only for writing normally waits for a peer, so a blocking open in
  // lock_worlds could show up as a hang instead of a failed check.
  ASSERT_EQ(::mkfifo((fifo_world / "session.lock").c_str(), 0600), 0);
  const fs::path dir_world = world("Dir", false);
  fs::create_directory(dir_world / "session.lock");
  for (const fs::path& w : {fifo_world, dir_world}) {
    SCOPED_TRACE(w.string());
    Result<std::vector<platform::UniqueFd>> locks = lock_worlds({unit_of(ItemKind::World, w)});
    ASSERT_FALSE(locks);
    EXPECT_EQ(locks.error().message(), "存档可能正在使用或无写权限，请退出游戏：" + paths::display_text(w));
    EXPECT_NE(locks.error().cause(), nullptr);
  }
}

}  // namespace
}  // namespace larkspan::operations
