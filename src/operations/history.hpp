#pragma once
// The history page's text: the 30 newest journal records with their units, outcomes and any staging
// folder an interrupted operation left next to a target. Only reads.

#include <string>

#include "operations/context.hpp"
#include "records/error.hpp"

namespace larkspan::operations {

inline constexpr std::string_view kEmptyHistoryText =
    "尚无文件操作记录。备份可在此页恢复；回收站内容请通过 Windows 回收站还原。";

Result<std::string> history_text(const OperationContext& context);

}  // namespace larkspan::operations
