#pragma once
// An archive input over a regular file already opened for reading (positioned reads; the size is
// taken from the open descriptor once).

#include <memory>

#include "content/archive_input.hpp"
#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::content {

Result<std::unique_ptr<ArchiveInput>> file_input(platform::UniqueFd fd);

}  // namespace larkspan::content
