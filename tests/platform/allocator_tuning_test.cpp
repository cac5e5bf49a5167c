#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/allocator_tuning.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define LARKSPAN_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKSPAN_OWN_ALLOCATOR 1
#endif
#endif

namespace larkspan::platform {
namespace {

// What the child process reports through its exit status.
enum Outcome : int { kGivenBack = 0, kStillResident = 1, kNoThreadHeap = 2, kRefused = 3 };

bool in_main_heap(const void* address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  while (std::getline(maps, line)) {
    if (line.find("[heap]") == std::string::npos) continue;
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream range(line);
    range >> std::hex >> from >> dash >> to;
    if (at >= from && at < to) return true;
  }
  return false;
}

// Whether the page holding `address` is resident; a page no longer mapped is not.
bool resident(std::uintptr_t address) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  unsigned char flag = 0;
  if (::mincore(reinterpret_cast<void*>(address & ~(page - 1)), page, &flag) != 0) return false;
  return (flag & 1) != 0;
}

// Runs in a child of its own, so that the settings stay out of this process. A worker thread fills
// 48 MiB of small blocks in its own heap, frees them and ends, as a refresh's threads do; the memory
// must then leave the process once it is given back.
[[noreturn]] void free_on_a_thread_and_give_back() {
  if (!tune_allocator()) std::_Exit(kRefused);
  constexpr std::size_t kBlock = 4096;
  constexpr std::size_t kBlocks = (48U << 20) / kBlock;
  std::vector<char*> blocks;
  blocks.reserve(kBlocks);
  // Threads share the two heaps; try a few until one lands outside the main heap.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<std::uintptr_t> addresses;
    addresses.reserve(kBlocks);
    bool thread_heap = false;
    std::thread worker([&] {
      for (std::size_t i = 0; i < kBlocks; ++i) {
        char* block = static_cast<char*>(std::malloc(kBlock));
        if (block == nullptr) std::_Exit(kRefused);
        std::memset(block, 0x5a, kBlock);
        blocks.push_back(block);
        addresses.push_back(reinterpret_cast<std::uintptr_t>(block));
      }
      thread_heap = !in_main_heap(blocks.front());
      for (char* block : blocks) std::free(block);
      blocks.clear();
    });
    worker.join();
    if (!thread_heap) continue;
    release_free_memory();
    // A little may stay: the heap keeps some padding at its top.
    const auto still = static_cast<std::size_t>(std::count_if(addresses.begin(), addresses.end(), resident));
    std::_Exit(still * 10 <= addresses.size() ? kGivenBack : kStillResident);
  }
  std::_Exit(kNoThreadHeap);
}

TEST(AllocatorTuning, MemoryAThreadFreedLeavesTheProcessOnceGivenBack) {
#ifdef LARKSPAN_OWN_ALLOCATOR
  GTEST_SKIP() << "the address sanitizer's allocator replaces the C library's here";
#else
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) free_on_a_thread_and_give_back();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  switch (WEXITSTATUS(status)) {
    case kGivenBack: break;
    case kStillResident: FAIL() << "the freed blocks are still resident after release_free_memory()"; break;
    case kNoThreadHeap: GTEST_SKIP() << "no worker thread got a heap of its own"; break;
    default:
      FAIL() << "the allocator refused the settings or an allocation (child status " << WEXITSTATUS(status) << ")";
  }
#endif
}

}  // namespace
}  // namespace larkspan::platform
