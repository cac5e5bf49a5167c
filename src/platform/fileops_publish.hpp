#pragma once
// Writing a new file so that a half-written one is never seen under its final name: the bytes go
// to a ".larkspan-" temporary file in the target directory, are flushed, and the file is then
// renamed to its final name without ever replacing an existing entry. The temporary file is
// removed unless it was published.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/dir_handle.hpp"
#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

// The prefix of the program's own temporary names; walks skip such names.
inline constexpr std::string_view kTempPrefix = ".larkspan-";

// A fresh temporary name: the prefix and 32 random hexadecimal digits.
std::string random_temp_name();

class PendingFile {
 public:
  // Creates a new temporary file in `dir` with exactly the permission bits `mode`.
  // The directory's descriptor is duplicated, so `dir` need not outlive this object.
  static Result<PendingFile> create(const DirHandle& dir, mode_t mode);

  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  const std::string& temp_name() const { return temp_name_; }

  // Appends all the bytes (partial writes and interruptions are continued).
  Status write_all(std::string_view bytes);
  // Flushes the written bytes to the disk.
  Status flush();
  // Closes the file and gives it its final name in the same directory, never replacing: returns
  // false when that name exists already (the temporary file stays pending and is removed when
  // this object goes away). On success the directory is flushed too.
  Result<bool> publish(std::string_view final_name);

 private:
  PendingFile(UniqueFd dir, UniqueFd file, std::string temp_name)
      : dir_(std::move(dir)), file_(std::move(file)), temp_name_(std::move(temp_name)) {}

  UniqueFd dir_;
  UniqueFd file_;
  std::string temp_name_;
  bool published_ = false;
};

// Creates the directory `name` below `dir` with exactly the permission bits `mode`, unless an entry
// of that name exists already; an existing entry is left as it is (the caller checks what it is).
Status ensure_child_directory(const DirHandle& dir, std::string_view name, mode_t mode);

}  // namespace larkspan::platform
