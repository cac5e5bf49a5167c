#pragma once
// Turns at the index's write lock between the connections of one program. SQLite lets one writer at
// a time in and gives a waiting one no place in line: a writer that found the lock taken polls for it,
// and a refresh that commits and begins again within a millisecond would take it back before the
// waiter's next look. Connections that share a WriteTurns mark themselves here while they wait, and
// the refresh lets every marked writer in before it begins its next transaction.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace larkspan::index {

class WriteTurns {
 public:
  // `who` waits for the write lock / no longer waits (it has the lock, or gave up).
  void waiting(const void* who);
  void done(const void* who);

  // Returns once no writer but `self` waits, or after `limit`. True when nobody was left waiting.
  bool let_waiting_writers_in(const void* self, std::chrono::milliseconds limit);

 private:
  bool others_wait(const void* self) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<const void*> waiting_;  // guarded by mutex_
};

}  // namespace larkspan::index
