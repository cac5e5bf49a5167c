#pragma once
// An opened pack or mod (a checked archive or a folder) with the read budget that all of its entry
// reads share, and the two operations on it: opening with the structure check, and bounded reads of
// single named entries.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "content/guarded_folders.hpp"
#include "content/zip_archive.hpp"
#include "platform/dir_handle.hpp"
#include "records/error.hpp"

namespace larkspan::content {

class MetadataSource {
 public:
  // `opened` is the metadata of the archive's file, read through the descriptor the archive is read from.
  static MetadataSource archive(ZipArchive archive, uint64_t budget,
                                std::optional<platform::FileStat> opened = std::nullopt);
  // `resolved` is the folder's path as paths::guard_no_links returned it.
  static MetadataSource folder(std::filesystem::path resolved, uint64_t budget);

  MetadataSource(MetadataSource&&) noexcept = default;
  MetadataSource& operator=(MetadataSource&&) noexcept = default;

  bool is_archive() const { return std::holds_alternative<ZipArchive>(source_); }
  bool is_folder() const { return std::holds_alternative<std::filesystem::path>(source_); }
  // The checked archive (its entries, lookup by exact name), or null for a folder.
  const ZipArchive* zip() const { return std::get_if<ZipArchive>(&source_); }
  // The folder's resolved path, or null for an archive.
  const std::filesystem::path* folder_path() const { return std::get_if<std::filesystem::path>(&source_); }

  // The metadata of the archive's file as it was opened for reading; absent for a folder.
  const std::optional<platform::FileStat>& opened_file() const { return opened_file_; }

  // How many bytes all later reads together may still return.
  uint64_t budget() const { return budget_; }
  // Takes `length` bytes from the budget; it never goes below 0.
  void spend(uint64_t length) { budget_ = length >= budget_ ? 0 : budget_ - length; }

 private:
  MetadataSource(std::variant<ZipArchive, std::filesystem::path> source, uint64_t budget,
                 std::optional<platform::FileStat> opened_file)
      : source_(std::move(source)), budget_(budget), opened_file_(opened_file) {}

  std::variant<ZipArchive, std::filesystem::path> source_;
  uint64_t budget_ = 0;
  std::optional<platform::FileStat> opened_file_;
};

// Opens an item's path: a folder as it is, a file only after its ZIP structure passed the check.
// Errors: the link guard's, the platform's, or the check's texts (see archive_check.hpp). With
// `folders`, a path whose folder is held there is opened through the folder's handle.
Result<MetadataSource> check_archive(const std::filesystem::path& path, uint64_t budget,
                                     GuardedFolders* folders = nullptr);

// Reads the entry `name` ('/'-separated; relative to the folder for a folder source) under
// min(source budget, cap). Absent when no such entry exists (the budget is then untouched); a
// successful read takes its length from the budget, a failed one leaves the budget as it was.
Result<std::optional<std::string>> read_archive_entry(MetadataSource& source, std::string_view name, uint64_t cap);

}  // namespace larkspan::content
