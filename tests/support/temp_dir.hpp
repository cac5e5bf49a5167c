#pragma once
// A fresh directory below the system's temporary folder, removed with its contents at the end of the test.

#include <filesystem>
#include <string>
#include <string_view>

namespace larkspan::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory (creating its parents) and returns its path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const;
  // Creates a directory below the directory (with its parents) and returns its path.
  std::filesystem::path mkdir(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

// Bytes of a file, for assertions.
std::string read_file(const std::filesystem::path& path);

}  // namespace larkspan::testing
