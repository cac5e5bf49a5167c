#pragma once
// An archive input over a regular file already opened for reading (positioned reads; the size is
// the one read through the same descriptor when it was opened).

#include <cstdint>
#include <memory>

#include "content/archive_input.hpp"
#include "platform/unique_fd.hpp"

namespace larkspan::content {

std::unique_ptr<ArchiveInput> file_input(platform::UniqueFd fd, uint64_t size);

}  // namespace larkspan::content
