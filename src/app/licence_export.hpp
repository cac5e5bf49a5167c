#pragma once
// The export of the embedded open-source licence texts into a file of the data directory. An
// existing identical file is kept, a different one refused; nothing is ever overwritten.

#include <filesystem>
#include <string>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::licences {

// The name of the licence file, with the program's version.
std::string licence_file_name();
inline constexpr std::size_t kMaxNoticesBytes = 16 * 1024 * 1024;

// The gzip stream built into the program.
std::string_view embedded_notices();

// Inflates a gzip stream with the 16 MiB limit ("内置许可解压失败", "内置许可超出大小上限").
Result<std::string> inflate_gzip_capped(std::string_view compressed);
// The embedded texts, inflated.
Result<std::string> inflate_notices();

// Writes the texts as the licence file in `data_dir` and returns its path.
Result<std::filesystem::path> export_notices(const std::filesystem::path& data_dir);
// The same with the texts given (the embedded ones in the program).
Result<std::filesystem::path> export_text(const std::filesystem::path& data_dir, const std::string& text);

}  // namespace larkspan::licences
