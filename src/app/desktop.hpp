#pragma once
// The desktop facilities the controller uses that must run on the interface thread (native file and
// folder choosers, the clipboard) or that reach the desktop session (showing a path in the file
// manager). The window layer implements this by running each request on the interface thread and
// handing the answer back; the controller waits for the answer. Tests script it.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/error.hpp"

namespace larkspan::app {

// One "open a file" request: no title, no starting folder, the named filters in the order they are
// offered (the first one in effect when the chooser opens).
struct FileChoice {
  struct Filter {
    std::string name;
    // Shell-style patterns such as "*.bat", "java" or "*", lower case; a file passes when its name
    // matches one of them without regard to letter case.
    std::vector<std::string> patterns;
  };
  std::vector<Filter> filters;

  // Adds a filter over the files with one of the extensions (without the dot).
  FileChoice add_filter(std::string name, const std::vector<std::string>& extensions) && {
    std::vector<std::string> patterns;
    patterns.reserve(extensions.size());
    for (const std::string& extension : extensions) patterns.push_back("*." + extension);
    return std::move(*this).add_pattern_filter(std::move(name), std::move(patterns));
  }

  FileChoice add_pattern_filter(std::string name, std::vector<std::string> patterns) && {
    filters.push_back(Filter{std::move(name), std::move(patterns)});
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
