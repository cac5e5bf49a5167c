// The no-replace publish that the script copies are written through.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>

#include "paths/paths.hpp"
#include "platform/fileops_publish.hpp"
#include "support/folder_names.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;
using larkspan::testing::read_file;
using larkspan::testing::TempDir;

using larkspan::testing::names_in;

// Sets the process-wide umask for one scope and puts the old value back on every way out, a failed
// ASSERT included. Without that, later tests in the same process would create files under the
// wrong mask.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(PendingFile, PublishesCompleteFileWithExactMode) {
  TempDir dir;
  // This mask would cut 0644 down to 0600, so the second mode passes only if the file's mode is
  // set apart from the umask.
  UmaskScope umask(0077);
  Result<DirHandle> handle = paths::open_dir_checked(dir.path());
  ASSERT_TRUE(handle.ok()) << handle.error().chain();
  for (mode_t mode : {mode_t{0600}, mode_t{0644}}) {
    Result<PendingFile> pending = PendingFile::create(*handle, mode);
    ASSERT_TRUE(pending.ok()) << pending.error().chain();
    EXPECT_TRUE(pending->temp_name().starts_with(".larkspan-"));
    // The bytes go to the temporary name, which sits in the same directory as the final one.
    ASSERT_TRUE(pending->write_all("secret login").ok());
    // Nothing is visible under the final name before it is published.
    const std::string name = "copy-" + std::to_string(mode) + ".bat";
    EXPECT_FALSE(fs::exists(dir.path() / name));
    ASSERT_TRUE(pending->flush().ok());
    Result<bool> published = pending->publish(name);
    ASSERT_TRUE(published.ok()) << published.error().chain();
    EXPECT_TRUE(*published);
    EXPECT_EQ(read_file(dir.path() / name), "secret login");
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / name).c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"copy-384.bat", "copy-420.bat"}));
}

TEST(PendingFile, NeverReplacesAndLeavesNoTemporaryFileBehind) {
  TempDir dir;
  dir.write("taken.bat", "original");
  Result<DirHandle> handle = paths::open_dir_checked(dir.path());
  ASSERT_TRUE(handle.ok());
  {
    Result<PendingFile> pending = PendingFile::create(*handle, 0600);
    ASSERT_TRUE(pending.ok());
    ASSERT_TRUE(pending->write_all("other").ok());
    Result<bool> published = pending->publish("taken.bat");
    ASSERT_TRUE(published.ok()) << published.error().chain();
    // A taken name is not an error: the call succeeds and returns false, so callers must test the
    // value as well as the status.
    EXPECT_FALSE(*published);
    EXPECT_EQ(read_file(dir.path() / "taken.bat"), "original");
  }
  {
    Result<PendingFile> abandoned = PendingFile::create(*handle, 0600);
    ASSERT_TRUE(abandoned.ok());
    ASSERT_TRUE(abandoned->write_all("half").ok());
    // The two names are taken.bat and the temporary file, which goes away when its owner leaves
    // the scope.
    EXPECT_EQ(names_in(dir.path()).size(), 2U);
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken.bat"});

  Result<PendingFile> pending = PendingFile::create(*handle, 0600);
  ASSERT_TRUE(pending.ok());
  // A final name must be one plain component, and the temporary files' own prefix is reserved. A
  // refused name leaves pending usable for the next try.
  for (const char* bad : {"", ".", "..", "a/b", ".larkspan-x"}) {
    EXPECT_FALSE(pending->publish(bad).ok()) << bad;
  }
}

TEST(EnsureChildDirectory, CreatesWithExactModeAndLeavesAnExistingEntry) {
  TempDir dir;
  UmaskScope umask(0022);
  Result<DirHandle> handle = paths::open_dir_checked(dir.path());
  ASSERT_TRUE(handle.ok());
  ASSERT_TRUE(ensure_child_directory(*handle, "private", 0700).ok());
  // The second call asks for 0755 but succeeds without touching the directory, which keeps 0700.
  ASSERT_TRUE(ensure_child_directory(*handle, "private", 0755).ok());
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / "private").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700U);
  EXPECT_FALSE(ensure_child_directory(*handle, "../escape", 0700).ok());
}

}  // namespace
}  // namespace larkspan::platform
