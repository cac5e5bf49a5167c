#pragma once
// Names of targets: whether a name may be used as one file or folder name, and the free target
// path under a parent (the name itself or, when chosen, the first free numbered variant).

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::operations {

enum class ConflictPolicy : uint8_t { Stop = 0, AddNumber = 1 };

// The prefix of the program's own temporary names.
inline constexpr std::string_view kTempPrefix = ".larkspan-";

inline constexpr std::string_view kInvalidNameText = "名称必须是单个有效文件名，不可包含路径、控制字符或尾随空格/点";

// Refuses an empty name, one of the program's temporary names, more than 200 characters or more than
// 255 bytes (the longest name this system's file systems take), a trailing space or dot, control and
// path characters, and the reserved device names.
Status validate_name(std::string_view name);

// The free target under `parent` for `name`; its key is added to `claimed`.
Result<std::filesystem::path> unique_target(const std::filesystem::path& parent, std::string_view name,
                                            ConflictPolicy policy, std::set<std::string>& claimed);

}  // namespace larkspan::operations
