#include "platform/session_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/os_error.hpp"

namespace larkspan::platform {

namespace {

// The pipe's write end for the handler, which cannot be given anything else; -1 while none is
// installed.
std::atomic<int> handler_pipe{-1};

extern "C" void write_signal_byte(int signal_number) {
  const int saved_errno = errno;
  const int fd = handler_pipe.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds enough to wake the reader; the byte may be dropped then.
    [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

const std::vector<int>& SessionSignals::handled() {
  static const std::vector<int> signals = {SIGTERM, SIGINT, SIGHUP};
  return signals;
}

Result<std::unique_ptr<SessionSignals>> SessionSignals::install() {
  if (handler_pipe.load() >= 0) return Error("信号处理已安装");
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Error("无法创建信号管道", last_os_error());
  auto installed = std::make_unique<SessionSignals>(Key{});
  installed->read_end_.reset(ends[0]);
  installed->write_end_.reset(ends[1]);
  handler_pipe.store(installed->write_end_.get());

  struct sigaction action {};
  action.sa_handler = write_signal_byte;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // other threads' blocking calls carry on
  for (int signal_number : handled()) {
    struct sigaction before {};
    if (::sigaction(signal_number, &action, &before) != 0) {
      Error failed("无法安装信号处理", last_os_error());
      installed.reset();  // restores the ones already replaced
      return failed;
    }
    installed->previous_.emplace_back(signal_number, before);
  }
  return installed;
}

SessionSignals::~SessionSignals() {
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) ::sigaction(it->first, &it->second, nullptr);
  handler_pipe.store(-1);
}

std::vector<int> SessionSignals::take() {
  std::vector<int> came;
  unsigned char bytes[64];
  while (true) {
    const ssize_t got = ::read(read_end_.get(), bytes, sizeof bytes);
    if (got > 0) {
      came.insert(came.end(), bytes, bytes + got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // empty (EAGAIN) or closed
  }
  return came;
}

}  // namespace larkspan::platform
