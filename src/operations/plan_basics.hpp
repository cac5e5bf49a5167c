#pragma once
// What serves every plan as a whole: fresh operation ids, the plan's size limits, and the preview
// text the user reviews before confirming.

#include <string>
#include <string_view>

#include "records/error.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

inline constexpr std::size_t kMaxPlanEntries = 100000;
inline constexpr std::size_t kMaxPlanJsonBytes = 8388608;
inline constexpr std::string_view kTooManyEntriesText = "整个操作超过 100000 个文件/目录，请分批处理";
// The item, then the path of the name inside it that is not UTF-8.
inline constexpr std::string_view kNameNotTextTemplate =
    "所选项目 {} 中有名称不是有效 UTF-8 的文件或文件夹：{}。请先将它重命名；未做任何更改";
inline constexpr std::string_view kCancelledText = "操作已取消，已提交的条目保留，未提交条目的原件保留";

// "{ms}-{pid}-{counter}": unique within one run of the program.
std::string new_operation_id();

// The entry count (at most 100000), that every path is UTF-8 text, and the compact JSON size (at
// most 8 MiB) of the plan.
Status validate_plan(const records::Plan& plan);

// The preview text, in Chinese or (with `english`) translated.
std::string describe_plan(const records::Plan& plan, bool english);

// "重命名", "复制", ... as the preview, progress and history texts name an action.
std::string_view action_word(records::Action action);
std::string_view kind_word(records::ItemKind kind);

}  // namespace larkspan::operations
