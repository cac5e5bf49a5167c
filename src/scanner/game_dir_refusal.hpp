#pragma once
// The folders a launcher profile may not make a game directory of. A profiles file is downloaded
// content; a gameDir of "/", a system folder or the user's home would have every refresh walk and
// measure all of it, and one holding a registered source would list that source's content again.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/settings.hpp"

namespace larkspan::scanner {

class GameDirRefusal {
 public:
  // The refused folders for these sources, with `home` (the user's home folder, when known): "/",
  // the folders of the system hierarchy, everything below the system's own trees (/usr, /etc, /var,
  // /opt, /srv and the like), the home folder and every folder that holds it, and every folder that
  // holds a source. Every folder is compared as written and in its canonical form, so "/bin" and
  // "/usr/bin" are one where one links to the other.
  GameDirRefusal(const std::vector<records::Source>& sources, const std::optional<std::filesystem::path>& home);

  // The issue for a profile's gameDir (`canonical`, with `written` the text as the file gives it), or
  // nothing when it may be used.
  std::optional<std::string> refusal(const std::filesystem::path& canonical, const std::string& written) const;

 private:
  std::vector<std::string> system_keys_;       // "/", the system folders, the home and what holds it
  std::vector<std::string> system_tree_keys_;  // folders whose every subfolder is refused too
  std::vector<std::string> source_keys_;
};

// The home folder from the environment ($HOME), or nothing.
std::optional<std::filesystem::path> home_from_environment();

}  // namespace larkspan::scanner
