#pragma once
// Writing a record's pretty JSON form to an open file in pieces, so a large journal never sits
// in memory twice.

#include <string>
#include <string_view>

#include "platform/fileops_copy.hpp"
#include "records/error.hpp"
#include "records/json_writer.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

template <class Record>
Status write_pretty_to_fd(int fd, const Record& record, std::string_view trailer = {}) {
  constexpr std::size_t kPiece = 65536;
  std::string buffer;
  records::ByteSink sink = [&](std::string_view bytes) -> Status {
    buffer.append(bytes);
    if (buffer.size() < kPiece) return {};
    Status ok = platform::write_all(fd, buffer);
    buffer.clear();
    return ok;
  };
  if (Status ok = records::write_pretty(record, sink); !ok) return ok;
  buffer.append(trailer);
  return platform::write_all(fd, buffer);
}

}  // namespace larkspan::operations
