/*
 * Serves archive bytes from a string it owns; a request is met in full or refused.
 */
#include "content/archive_input.hpp"

#include <cstring>

namespace larkspan::content {
namespace {

class MemoryInput final : public ArchiveInput {
 public:
  explicit MemoryInput(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }
  Status read_at(uint64_t offset, char* out, size_t length) const override {
    // The offset is tested first, so the subtraction cannot wrap.
    if (offset > bytes_.size() || length > bytes_.size() - offset) {
      return Error("read past the end of the archive");
    }
    // memcpy needs valid pointers even for zero bytes.
    if (length != 0) {
      std::memcpy(out, bytes_.data() + offset, length);
    }
    return {};
  }

 private:
  std::string bytes_;
};

}  // namespace

std::unique_ptr<ArchiveInput> memory_input(std::string bytes) {
  return std::make_unique<MemoryInput>(std::move(bytes));
}

}  // namespace larkspan::content
