// The window at rest: the real program (the larkspan binary the build makes) started offscreen on an
// empty data folder, left alone until its start-up work is over, then watched for a while. A thread
// that sleeps in the kernel and is woken again counts one voluntary context switch in
// /proc/PID/task/TID/status; the difference over the window of time is its wake-ups.
//   interface_wakeups_per_s=   wake-ups per second of the interface thread (the process's first thread)
//   busiest_other_wakeups_per_s=  the most of any other thread
//   thread_wakeups_per_s.NAME.N=  each thread, by its name and its place in the task list
//   threads=                  threads alive at both readings
// Run: build/release/bench/idle_bench [--settle SECONDS] [--seconds SECONDS]. Exits non-zero when the
// program does not start, ends early, or its threads cannot be read.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct ThreadCount {
  std::string name;
  long long voluntary = 0;
};

// Voluntary context switches of every thread of `pid`, by thread id; nothing when unreadable.
std::optional<std::map<int, ThreadCount>> read_threads(pid_t pid) {
  std::map<int, ThreadCount> threads;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
    const int tid = std::atoi(entry.path().filename().c_str());
    ThreadCount count;
    std::ifstream comm(entry.path() / "comm");
    std::getline(comm, count.name);
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool found = false;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        count.voluntary = std::atoll(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
        found = true;
      }
    }
    if (found) threads.emplace(tid, count);  // a thread that ended while being read is left out
  }
  if (error || threads.empty()) return std::nullopt;
  return threads;
}

bool alive(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

std::string key_text(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

int fail(const char* why) {
  std::fprintf(stderr, "idle_bench: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  double settle_s = 8;
  double window_s = 10;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--settle" || arg == "--seconds") && i + 1 < argc) {
      (arg == "--settle" ? settle_s : window_s) = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: idle_bench [--settle SECONDS] [--seconds SECONDS]\n");
      return 2;
    }
  }
  if (window_s <= 0) return fail("--seconds must be above 0");

  char folder[] = "/tmp/larkspan-idle-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return fail("cannot make a data folder");
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("LARKSPAN_", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
        entry.rfind("QT_QUICK_BACKEND=", 0) == 0) {
      continue;
    }
    entries.push_back(entry);
  }
  entries.push_back(std::string("LARKSPAN_DATA=") + folder);
  entries.push_back("QT_QPA_PLATFORM=offscreen");
  entries.push_back("QT_QUICK_BACKEND=software");
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = LARKSPAN_PROGRAM;
  char* child_argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &files, nullptr, child_argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  int result = 0;
  if (spawned != 0) {
    result = fail("the program does not start");
  } else {
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_s));
    const auto before = read_threads(pid);
    const auto from = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(window_s));
    const auto after = read_threads(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    if (!alive(pid)) {
      result = fail("the program ended while it was watched");
    } else if (!before || !after || !before->contains(pid) || !after->contains(pid)) {
      result = fail("the program's threads cannot be read");
    } else {
      double busiest_other = 0;
      int place = 0;
      int threads = 0;
      for (const auto& [tid, count] : *after) {
        const auto earlier = before->find(tid);
        if (earlier == before->end()) continue;
        const double rate = static_cast<double>(count.voluntary - earlier->second.voluntary) / seconds;
        ++threads;
        if (tid == pid) {
          std::printf("interface_wakeups_per_s=%.1f\n", rate);
        } else {
          busiest_other = std::max(busiest_other, rate);
        }
        std::printf("thread_wakeups_per_s.%s.%d=%.1f\n", key_text(count.name).c_str(), place++, rate);
      }
      std::printf("busiest_other_wakeups_per_s=%.1f\n", busiest_other);
      std::printf("threads=%d\n", threads);
      std::printf("watched_s=%.1f\n", seconds);
    }
  }
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
