#pragma once
// The four mod descriptor formats: fabric.mod.json, META-INF/mods.toml,
// META-INF/neoforge.mods.toml and the legacy mcmod.info. Each reader parses the bytes of one
// descriptor into the shared working record; a descriptor that cannot be parsed or breaks a
// structural rule returns an error and adds nothing.

#include <optional>
#include <string>
#include <string_view>

#include "content/metadata_collected.hpp"
#include "records/error.hpp"

namespace larkspan::content {

// Most mods, authors, dependency members and dependency entries examined per descriptor.
inline constexpr std::size_t kMaxDescriptorElements = 256;

// Records one declared mod. With `several` (the descriptor declares more than one mod) the version
// and description are prefixed with the id ("未声明 ID" when it has none).
void add_declared_mod(CollectedMetadata& collected, const std::optional<std::string>& id,
                      const std::optional<std::string>& name, const std::optional<std::string>& version,
                      const std::optional<std::string>& description, bool several);

Status read_fabric_mod_json(std::string_view bytes, CollectedMetadata& collected);

// `loader_word` is "Forge" for META-INF/mods.toml and "NeoForge" for META-INF/neoforge.mods.toml.
Status read_mods_toml(std::string_view bytes, std::string_view loader_word, CollectedMetadata& collected);

Status read_mcmod_info(std::string_view bytes, CollectedMetadata& collected);

}  // namespace larkspan::content
