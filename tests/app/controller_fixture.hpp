#pragma once
// A small Minecraft root built at test time, and the steps that register and index it.

#include <filesystem>
#include <string>

#include "app/controller_harness.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::app::test {

// A root with one version, one world ("World A", level name "My World"), `mods` mod jars and two
// byte-identical resource packs.
std::filesystem::path make_root(const testing::TempDir& dir, const std::string& name, int mods);
// Adds more mod jars, numbered from `first`.
void add_mods(const testing::TempDir& dir, const std::string& name, int first, int count);

// Registers `root` through AddSource and waits until its refresh and analysis have ended.
void add_and_refresh(ControllerHarness& h, const std::filesystem::path& root);

// Sends ReloadItems and returns its answer (null when none came).
const event::ItemList* reload(ControllerHarness& h, uint64_t generation, ItemQuery query = {});

}  // namespace larkspan::app::test
