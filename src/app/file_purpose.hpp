#pragma once
// What a file chooser is asked for (a PickFile), and what the picked file is then for (FilePicked).

#include <cstdint>

namespace larkspan::app {

// 0 the launcher program, 1 its working directory, 2 the Java program, 3 a launch script, 4 the
// script's working directory; other values are refused.
enum class FilePurpose : uint32_t {
  LauncherProgram = 0,
  LauncherWorkingDir = 1,
  Java = 2,
  Script = 3,
  ScriptWorkingDir = 4
};

}  // namespace larkspan::app
