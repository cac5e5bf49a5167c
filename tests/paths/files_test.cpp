/*
 * Checks how read_capped and read_capped_fd bound the bytes they return and what they report on
 * refusal. read_capped takes a path and passes on the errors of paths::guard_no_links, while
 * read_capped_fd works on a descriptor the caller has opened and uses the path argument for its
 * message. The cap is inclusive in both the size check and the read, and most cases compare the
 * full error chain.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::files {
namespace {

namespace fs = std::filesystem;
using larkspan::testing::TempDir;

TEST(ReadCapped, ExactlyTheCapPassesOneByteMoreFailsBeforeReading) {
  TempDir tmp;
  const fs::path exact = tmp.write("exact.json", std::string(1000, 'a'));
  const fs::path over = tmp.write("over.json", std::string(1001, 'b'));
  const fs::path empty = tmp.write("empty.json", "");

  Result<std::string> whole = read_capped(exact, 1000);
  ASSERT_TRUE(whole.ok()) << whole.error().chain();
  EXPECT_EQ(*whole, std::string(1000, 'a'));

  Result<std::string> refused = read_capped(over, 1000);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().chain(), "文件超出元数据读取上限：" + over.string());

  // A cap of 0 is valid: an empty file does not exceed it and gives an empty string, not an error.
  Result<std::string> nothing = read_capped(empty, 0);
  ASSERT_TRUE(nothing.ok());
  EXPECT_EQ(*nothing, "");

  // Larger than one read chunk, to cover the growing buffer.
  const std::string big(300000, 'z');
  const fs::path large = tmp.write("large.bin", big);
  // The cap equals the file size, so the limit must also hold exactly when the data arrives in
  // several chunks.
  Result<std::string> all = read_capped(large, big.size());
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(*all, big);
}

TEST(ReadCapped, SizeMessageNamesThePathAsTheCallerGaveIt) {
  TempDir tmp;
  tmp.write("dir/over.json", "12345");
  // The "/./" must reappear in the message, although the guard resolves the path to a tidy one.
  // Five bytes against a cap of 4 trigger the refusal.
  const fs::path untidy(tmp.path().string() + "/dir/./over.json");
  Result<std::string> refused = read_capped(untidy, 4);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().chain(), "文件超出元数据读取上限：" + untidy.string());
}

TEST(ReadCapped, GuardErrorsComeBackUnchanged) {
  TempDir tmp;
  const fs::path target = tmp.write("real.json", "{}");
  const fs::path link = tmp.path() / "link.json";
  fs::create_symlink(target, link);

  for (const fs::path& path : {link, fs::path("relative.json"), tmp.path() / "missing.json"}) {
    Result<std::string> read = read_capped(path, 100);
    // The expected text comes from the guard itself, so this test follows any rewording there and
    // only demands that read_capped adds nothing.
    Result<fs::path> guarded = paths::guard_no_links(path);
    ASSERT_FALSE(read.ok());
    ASSERT_FALSE(guarded.ok());
    EXPECT_EQ(read.error().chain(), guarded.error().chain());
  }
}

TEST(ReadCapped, DirectoriesAndFifosAreRefusedWithoutBlocking) {
  TempDir tmp;
  const fs::path dir = tmp.mkdir("folder");
  Result<std::string> folder = read_capped(dir, 100);
  ASSERT_FALSE(folder.ok());
  // The bare system error, with no path in front.
  EXPECT_EQ(folder.error().chain(), "Is a directory (os error 21)");

  const fs::path fifo = tmp.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and none exists here. The read runs on
  // its own thread so that a hang becomes a test failure after 5 seconds.
  auto reading = std::async(std::launch::async, [&] { return read_capped(fifo, 100); });
  if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Release the blocked reader so the test can end, then report the fault.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    // The lambda refers to local variables, so the thread must finish before FAIL leaves the
    // function.
    reading.wait();
    FAIL() << "reading a FIFO blocked";
  }
  Result<std::string> piped = reading.get();
  ASSERT_FALSE(piped.ok());
  EXPECT_EQ(piped.error().chain(), "不是普通文件或目录");
}

TEST(ReadCappedFd, FileThatYieldsMoreThanItsSizeFailsWithoutPath) {
  // Files under /proc report a size of 0 and then deliver more: the same as a file that grew
  // between the size check and the read.
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The reported size of 0 passes the check against 10, so only counting the bytes during the read
  // can stop it.
  Result<std::string> read = read_capped_fd(fd, 10, "/proc/self/status");
  ::close(fd);
  ASSERT_FALSE(read.ok());
  // This refusal carries no path even though one was passed; the refusal by size does.
  EXPECT_EQ(read.error().chain(), "文件超出元数据读取上限");
}

TEST(ReadCappedFd, ReadsAFileOpenedThroughADirectoryHandle) {
  TempDir tmp;
  tmp.write("pack/pack.mcmeta", R"({"pack":{"pack_format":15}})");
  Result<platform::DirHandle> dir = paths::open_dir_checked(tmp.path() / "pack");
  ASSERT_TRUE(dir.ok());
  Result<platform::UniqueFd> file = dir->open_file("pack.mcmeta");
  ASSERT_TRUE(file.ok());
  Result<std::string> read = read_capped_fd(file->get(), 1024, tmp.path() / "pack" / "pack.mcmeta");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, R"({"pack":{"pack_format":15}})");

  // A fresh open starts at offset 0, whatever position the first read left behind. The file has 27
  // bytes, so a cap of 5 is refused, this time with the path.
  Result<platform::UniqueFd> again = dir->open_file("pack.mcmeta");
  ASSERT_TRUE(again.ok());
  Result<std::string> capped = read_capped_fd(again->get(), 5, tmp.path() / "pack" / "pack.mcmeta");
  ASSERT_FALSE(capped.ok());
  EXPECT_EQ(capped.error().chain(), "文件超出元数据读取上限：" + (tmp.path() / "pack" / "pack.mcmeta").string());
}

}  // namespace
}  // namespace larkspan::files
