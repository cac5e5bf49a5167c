#include "content/version_json.hpp"

#include <algorithm>
#include <array>

namespace larkspan::content {
namespace {

// A rule matches a library name that starts with `library_prefix`, or, when it has none, a game
// argument equal to `game_argument`.
struct LoaderRule {
  std::string_view library_prefix;
  std::string_view game_argument;
  std::string_view loader;
};

// Tried in this order; the first rule that matches decides, whatever the library order. Forge from
// 1.17 on and NeoForge ship their loader in a library of its own instead of the forge/neoforge one.
constexpr std::array<LoaderRule, 8> kLoaderRules{{
    {"net.fabricmc:fabric-loader:", {}, "Fabric"},
    {"net.neoforged:neoforge:", {}, "NeoForge"},
    {"net.neoforged.fancymodloader:", {}, "NeoForge"},
    {"net.minecraftforge:forge:", {}, "Forge"},
    {"net.minecraftforge:fmlloader:", {}, "Forge"},
    {{}, "--fml.forgeVersion", "Forge"},
    {"org.quiltmc:quilt-loader:", {}, "Quilt"},
    {"optifine:OptiFine:", {}, "OptiFine"},
}};

// Whether `arguments.game` holds `argument`: as a plain element, or in the value (one text or a list
// of texts) of an element that carries rules.
bool has_game_argument(const JsonValue* arguments, std::string_view argument) {
  if (arguments == nullptr || !arguments->is_object()) return false;
  const auto game = arguments->find("game");
  if (game == arguments->end() || !game->is_array()) return false;
  const auto equals = [&](const JsonValue& value) {
    return value.is_string() && value.get_ref<const JsonValue::string_t&>() == argument;
  };
  for (const JsonValue& element : *game) {
    if (equals(element)) return true;
    if (!element.is_object()) continue;
    const auto value = element.find("value");
    if (value == element.end()) continue;
    if (equals(*value)) return true;
    if (value->is_array() && std::any_of(value->begin(), value->end(), equals)) return true;
  }
  return false;
}

std::optional<std::string> string_member(const JsonValue& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::string> detect_loader(const JsonValue* libraries, const JsonValue* arguments) {
  for (const LoaderRule& rule : kLoaderRules) {
    if (rule.library_prefix.empty()) {
      if (has_game_argument(arguments, rule.game_argument)) return std::string(rule.loader);
      continue;
    }
    for (std::string_view name : library_names(libraries)) {
      if (name.starts_with(rule.library_prefix)) return std::string(rule.loader);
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
  const auto arguments = root->find("arguments");
  summary.loader = detect_loader(libraries != root->end() ? &*libraries : nullptr,
                                 arguments != root->end() ? &*arguments : nullptr);
  summary.version_id = string_member(*root, "id");
  summary.game_version = string_member(*root, "inheritsFrom");
  return summary;
}

}  // namespace larkspan::content
