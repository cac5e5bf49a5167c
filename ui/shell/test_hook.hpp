#pragma once
// A window-side hook for the benchmark that drives the real program. It exists only when the
// environment variable LARKSPAN_TEST_HOOK_FD names an open socket; the program behaves the same
// with it or without it.
//
// Over the socket, one line per message:
//   written: "frame <steady clock ns> <rows> <contentY> <busy>"   after each frame the window shows:
//            the content list's row count as the view knows it (-1 without a content page), its
//            scroll position and the window's busy flag, taken while the frame was synchronised
//            "list <x> <y> <width> <height>"                        answer to "locate": the content
//            list's place in the window
//   read:    "key <Qt key code> <modifiers> <text in hex UTF-8, or ->"   a key press and release
//            "wheel <x> <y> <vertical angle delta>"                 a mouse wheel step at a point
//            "locate"
//            "close"                                                the window's close, as its button
// Key and wheel events enter through Qt's window-system input queue, the way the display server's
// input does, so the window handles them as it handles a user's.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "window/main_window.hpp"

namespace larkspan::ui::shell {

class TestHook : public QObject {
  Q_OBJECT

 public:
  // The hook the environment asks for, or null.
  static std::unique_ptr<TestHook> from_environment(QQuickWindow& window, MainWindow& win);

  TestHook(QQuickWindow& window, MainWindow& win, int fd);
  ~TestHook() override;

 private:
  void read_commands();
  void run(const std::string& line);
  void write_line(const std::string& line);
  void note_synchronised();
  void report_frame();

  QPointer<QQuickWindow> window_;
  QPointer<MainWindow> win_;
  int fd_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::string pending_;
  std::mutex write_mutex_;
  // Taken while the frame is synchronised (the interface thread waits then), written when it is shown.
  std::atomic<int> rows_{-1};
  std::atomic<double> content_y_{0};
  std::atomic<bool> busy_{false};
};

}  // namespace larkspan::ui::shell
