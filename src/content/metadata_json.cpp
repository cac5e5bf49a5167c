/*
 * Parses JSON through the library's event interface, so that depth can be checked while the tree
 * grows, and writes trees back as text. Parser events reach the builder, which attaches each value
 * to the innermost open container and keeps a stack of pointers to the open ones. A handler that
 * returns false stops the parse, and the message stored by then becomes the result's error.
 */
#include "content/metadata_json.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace larkspan::content {
namespace {

// Builds the value tree from parser events and refuses nesting beyond the limit, so a document
// such as "[[[[..." ends in an error instead of an unbounded tree.
class BoundedTreeBuilder {
 public:
  using number_integer_t = JsonValue::number_integer_t;
  using number_unsigned_t = JsonValue::number_unsigned_t;
  using number_float_t = JsonValue::number_float_t;
  using string_t = JsonValue::string_t;
  using binary_t = JsonValue::binary_t;

  bool null() { return put(JsonValue(nullptr)) != nullptr; }
  bool boolean(bool v) { return put(JsonValue(v)) != nullptr; }
  bool number_integer(number_integer_t v) { return put(JsonValue(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return put(JsonValue(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return put(JsonValue(v)) != nullptr; }
  bool string(string_t& v) { return put(JsonValue(std::move(v))) != nullptr; }
  bool binary(binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(JsonValue::object()); }
  // The key waits here until the next value is attached. A nested container is attached under its
  // key before its own members arrive, so one pending key is enough for any depth.
  bool key(string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonValue::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) {
    std::string text = ex.what();
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest says what and where.
    if (!text.empty() && text.front() == '[') {
      const auto end = text.find("] ");
      if (end != std::string::npos) text.erase(0, end + 2);
    }
    return fail(std::move(text));
  }

  JsonValue take_root() { return std::move(root_); }
  const std::optional<std::string>& error() const { return error_; }

 private:
  // Returns the value's place inside the tree, which open() keeps on the stack. Those pointers
  // stay valid because a parent gains no elements while a child is open: an array may reallocate
  // only after the child has been closed and its pointer popped.
  JsonValue* put(JsonValue&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    JsonValue& parent = *stack_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<JsonValue::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    auto& members = parent.get_ref<JsonValue::object_t&>();
    // A key given twice keeps its last value.
    auto [it, inserted] = members.insert_or_assign(std::move(key_), std::move(value));
    key_.clear();
    return &it->second;
  }

  bool open(JsonValue&& container) {
    // The check comes before the container is attached: the 128th nested level is still accepted
    // with 127 on the stack, the 129th is refused.
    if (stack_.size() >= kMaxJsonDepth) {
      return fail("JSON nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    }
    stack_.push_back(put(std::move(container)));
    return true;
  }

  bool close() {
    if (!stack_.empty()) stack_.pop_back();
    return true;
  }

  bool fail(std::string message) {
    // The first message wins, so a later failure cannot hide the original reason.
    if (!error_) error_ = std::move(message);
    return false;
  }

  JsonValue root_;
  std::vector<JsonValue*> stack_;
  std::string key_;
  std::optional<std::string> error_;
};

}  // namespace

Result<JsonValue> parse_json(std::string_view bytes) {
  BoundedTreeBuilder builder;
  bool ok = false;
  try {
    // Strict mode makes anything but white space after the first value an error, so put() does not
    // replace a finished root.
    ok = JsonValue::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::json::input_format_t::json,
                              /*strict=*/true, /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& ex) {
    return Error(ex.what());
  }
  // Either sign of failure discards the partly built tree; the fixed text serves only when no
  // handler left a message.
  if (!ok || builder.error()) {
    return Error(builder.error().value_or("invalid JSON"));
  }
  return builder.take_root();
}

std::string compact_json(const JsonValue& value) {
  // Strings in our trees come from the parser and are valid UTF-8; replace defensively anyway.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace larkspan::content
