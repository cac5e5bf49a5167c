#pragma once
// The desktop facilities the controller uses that must run on the interface thread (native file and
// folder choosers, the clipboard) or that reach the desktop session (showing a path in the file
// manager). The window layer implements this by running each request on the interface thread and
// handing the answer back; the controller waits for the answer. Tests script it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/error.hpp"

namespace larkspan::app {

// One "open a file" request: no title, no starting folder, at most one named filter.
struct FileChoice {
  struct Filter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
  };
  std::optional<Filter> filter;

  FileChoice add_filter(std::string name, std::vector<std::string> extensions) && {
    filter = Filter{std::move(name), std::move(extensions)};
    return std::move(*this);
  }
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  // The chosen file, or nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> choose_file(const FileChoice& choice) = 0;
  // The chosen folder, or nothing when the user cancelled. An empty title shows none.
  virtual std::optional<std::filesystem::path> choose_folder(const std::string& title) = 0;
  // Replaces the clipboard's content with the plain text.
  virtual Status copy_text(const std::string& text) = 0;
  // Shows the path selected in the file manager.
  virtual Status reveal(const std::filesystem::path& path) = 0;
};

}  // namespace larkspan::app
