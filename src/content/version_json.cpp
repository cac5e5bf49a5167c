#include "content/version_json.hpp"

#include <array>

namespace larkspan::content {
namespace {

struct LoaderRule {
  std::string_view prefix;
  std::string_view loader;
};

// Tried in this order; the first rule that any library matches decides, whatever the library order.
constexpr std::array<LoaderRule, 5> kLoaderRules{{
    {"net.fabricmc:fabric-loader:", "Fabric"},
    {"net.neoforged:neoforge:", "NeoForge"},
    {"net.minecraftforge:forge:", "Forge"},
    {"org.quiltmc:quilt-loader:", "Quilt"},
    {"optifine:OptiFine:", "OptiFine"},
}};

std::optional<std::string> string_member(const JsonValue& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::string> detect_loader(const JsonValue* libraries) {
  for (const LoaderRule& rule : kLoaderRules) {
    for (std::string_view name : library_names(libraries)) {
      if (name.starts_with(rule.prefix)) return std::string(rule.loader);
    }
  }
  return std::nullopt;
}

VersionSummary unreadable_version_json(std::string_view message) {
  VersionSummary summary;
  summary.metadata_status = "未识别版本定义：" + std::string(message);
  return summary;
}

VersionSummary summarize_version_json(std::string_view bytes) {
  Result<JsonValue> root = parse_json(bytes);
  if (!root) return unreadable_version_json(root.error().message());

  VersionSummary summary;
  summary.metadata_status = std::string(kVersionJsonRead);
  if (!root->is_object()) return summary;

  const auto libraries = root->find("libraries");
  summary.loader = detect_loader(libraries != root->end() ? &*libraries : nullptr);
  summary.version_id = string_member(*root, "id");
  summary.game_version = string_member(*root, "inheritsFrom");
  return summary;
}

}  // namespace larkspan::content
