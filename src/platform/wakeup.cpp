#include "platform/wakeup.hpp"

#include <sys/eventfd.h>

#include "platform/os_error.hpp"

namespace larkspan::platform {

Result<std::shared_ptr<Wakeup>> Wakeup::make() {
  UniqueFd fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!fd.valid()) return Error("无法创建唤醒事件", last_os_error());
  return std::make_shared<Wakeup>(Key{}, std::move(fd));
}

void Wakeup::raise() const {
  // Fails only when the counter is about to overflow, and then the flag is raised already.
  (void)::eventfd_write(fd_.get(), 1);
}

void Wakeup::lower() const {
  eventfd_t count = 0;
  (void)::eventfd_read(fd_.get(), &count);  // nothing to read: already lowered
}

}  // namespace larkspan::platform
