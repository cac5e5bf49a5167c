/*
 * Decides whether a name may be used for a target and finds a free path for it. unique_target
 * first runs validate_name, then tries the name and, if the policy allows, numbered variants
 * against both the disk and the set of targets already claimed. Callers planning several targets
 * must pass the same set each time, since planned targets are not on disk yet.
 */
#include "operations/names.hpp"

#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cerrno>

#include "paths/paths.hpp"
#include "platform/os_error.hpp"

namespace larkspan::operations {
namespace {

// Decodes the next scalar value; an invalid byte counts as one value of its own.
char32_t next_scalar(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // The high bits of the lead byte give the length: 0xE5 is 1110 0101, so the sequence has three
  // bytes, and the mask below keeps its low four bits, 0101. A byte that fits no pattern has
  // length one.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is read as a single byte, so the loop below never
  // reads past the end.
  if (at + length > text.size()) length = 1;
  char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(at + i) & 0x3F);
  at += length;
  return value;
}

bool is_forbidden(char32_t c) {
  // Besides the controls below the space, this covers DEL and the C1 range 0x80 to 0x9F.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*': return true;
    default: return false;
  }
}

bool is_reserved_device(std::string_view stem) {
  std::string upper;
  // The root locale keeps the result independent of the user's language; under Turkish rules the i
  // of "conin$" would become a dotted capital and no longer match.
  icu::UnicodeString::fromUTF8(icu::StringPiece(stem.data(), static_cast<int32_t>(stem.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(upper);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view name : kPlain) {
    if (upper == name) return true;
  }
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
         upper[3] <= '9';
}

}  // namespace

Status validate_name(std::string_view name) {
  const Error invalid{std::string(kInvalidNameText)};
  if (name.empty() || name.starts_with(kTempPrefix)) return invalid;
  // This limit is in bytes and the one after the loop in characters: 100 Chinese characters of
  // three bytes each make 300 bytes and are refused here.
  if (name.size() > 255) return invalid;
  std::size_t count = 0;
  char32_t last = 0;
  for (std::size_t at = 0; at < name.size();) {
    last = next_scalar(name, at);
    if (is_forbidden(last)) return invalid;
    ++count;
  }
  if (count > 200) return invalid;
  // After the loop, last holds the final character of the name.
  if (last == U' ' || last == U'.') return invalid;
  // Only the part before the first dot counts, so "nul.tar.gz" is refused for "nul"; a name
  // without a dot is checked whole.
  if (is_reserved_device(name.substr(0, name.find('.')))) return Error("不能使用 Windows 保留设备名");
  return {};
}

Result<std::filesystem::path> unique_target(const std::filesystem::path& parent, std::string_view name,
                                            ConflictPolicy policy, std::set<std::string>& claimed) {
  if (Status ok = validate_name(name); !ok) return ok.error();
  // The number goes before the last extension: "world.zip" becomes "world (1).zip" and "a.tar.gz"
  // becomes "a.tar (1).gz". A leading dot starts no extension, so ".config" becomes ".config (1)".
  const std::size_t dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
  for (int n = 0; n <= 9999; ++n) {
    std::string candidate_name(name);
    if (n > 0) candidate_name = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
    std::filesystem::path candidate = parent / candidate_name;
    struct stat st {};
    bool taken = true;
    // lstat makes a dangling link count as taken. Only ENOENT proves the name free; another
    // failure ends the search.
    if (::lstat(candidate.c_str(), &st) != 0) {
      if (errno != ENOENT) return platform::last_os_error();
      // The key is inserted only when nothing is on disk, and a failed insert means an earlier
      // target of the same plan has this name.
      taken = !claimed.insert(paths::compare_key(candidate)).second;
    }
    if (!taken) return candidate;
    if (policy == ConflictPolicy::Stop) {
      return Error("目标重名，未覆盖：" + paths::display_text(candidate) + "；可选择自动加序号后重新预览");
    }
  }
  return Error("无法生成无冲突的目标名称");
}

}  // namespace larkspan::operations
