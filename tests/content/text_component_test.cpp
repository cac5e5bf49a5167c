/*
 * Parses small JSON texts and checks the plain text that flatten_text appends for them. The helper
 * flat starts each call at depth 0 with an empty string. The table covers the component forms, and
 * the later tests cover the limits on depth, array elements and output bytes.
 */
#include <gtest/gtest.h>

#include "content/text_component.hpp"

namespace larkspan::content {
namespace {

std::string flat(std::string_view json) {
  Result<JsonValue> value = parse_json(json);
  EXPECT_TRUE(value.ok()) << (value.ok() ? "" : value.error().message());
  std::string out;
  // EXPECT_TRUE does not end the function, so this check keeps a failed parse from being
  // dereferenced.
  if (value) flatten_text(*value, out, 0);
  return out;
}

TEST(FlattenText, Components) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("plain")", "plain"},
      {R"({"text":"A","extra":[{"text":"B"},"C"]})", "ABC"},
      {R"({"translate":"k","with":["x",{"text":"y"}]})", "[翻译键：k] x y"},
      {R"({"translate":"k","fallback":"F"})", "F"},
      {R"({"text":"A","translate":"k"})", "A"},
      {R"({"translate":"k","with":[1,"z"]})", "[翻译键：k]  z"},  // the space comes even for nothing
      {R"({"translate":"  \u0001 "})", ""},                       // a key that cleans to nothing
      {R"({"translate":5,"extra":"e"})", "e"},
      {R"({"text":{"text":"deep"}})", "deep"},
      {R"(12)", ""},
      {R"(true)", ""},
      {R"(null)", ""},
      {R"(["a",["b",["c"]]])", "abc"},
  };
  for (const auto& [json, expected] : cases) {
    EXPECT_EQ(flat(json), expected) << json;
  }
}

TEST(FlattenText, StopsBelowDepth16) {
  // 20 levels of single-element arrays around a string: the string sits at depth 20.
  std::string deep = std::string(20, '[') + "\"x\"" + std::string(20, ']');
  EXPECT_EQ(flat(deep), "");
  std::string at_limit = std::string(16, '[') + "\"x\"" + std::string(16, ']');
  // Each array adds one level, so 16 arrays put the string at depth 16, the deepest that is still
  // read.
  EXPECT_EQ(flat(at_limit), "x");
}

TEST(FlattenText, ArrayElementsAndOutputAreBounded) {
  std::string many = "[";
  for (int i = 0; i < 300; ++i) many += std::string(i ? "," : "") + "\"a\"";
  many += "]";
  // Of the 300 one-letter elements, the first 256 are used.
  EXPECT_EQ(flat(many).size(), 256u);

  std::string big = "[";
  for (int i = 0; i < 10; ++i) big += std::string(i ? "," : "") + "\"" + std::string(8000, 'b') + "\"";
  big += "]";
  // Ten elements of 8000 bytes stay far below the element limit but make 80000 bytes. The cap of
  // 32768 is no multiple of 8000, so the cut falls inside an element.
  EXPECT_EQ(flat(big).size(), 32768u);
}

}  // namespace
}  // namespace larkspan::content
