/*
 * Reads a world's name, last-played time and game version from its level file, and falls back to a
 * status text when that fails. Bytes are unzipped if needed, then walked as nested compounds: the
 * root, Data inside it and Version inside that. One reader moves through all of them, so each
 * nested walk must stop just after its own end tag for the outer one to go on correctly. The
 * values found are then filtered into a summary whose status text names the file and any
 * substitute used.
 */
#include "content/level_dat.hpp"

#include <vector>

#include "content/level_gzip.hpp"
#include "content/nbt_reader.hpp"
#include "paths/clock.hpp"
#include "paths/files.hpp"

namespace larkspan::content {
namespace {

constexpr int64_t kOneDayMs = 86400000;

Error missing_field(std::string_view key) { return Error("missing field `" + std::string(key) + "`"); }
Error duplicate_field(std::string_view key) { return Error("duplicate field `" + std::string(key) + "`"); }

// Walks the entries of the compound the reader stands in up to its end tag, handing each entry's
// type and name to `on_entry`, which reads or skips the payload.
template <typename OnEntry>
Status for_each_entry(nbt::Reader& reader, OnEntry&& on_entry) {
  // on_entry must consume the whole payload; otherwise the next type would be read from the middle
  // of it.
  while (true) {
    Result<uint8_t> type = reader.read_type();
    if (!type) {
      return type.error();
    }
    if (*type == nbt::kEnd) {
      return {};
    }
    Result<std::string_view> key = reader.read_name();
    if (!key) {
      return key.error();
    }
    if (Status handled = on_entry(*type, *key); !handled) {
      return handled;
    }
  }
}

// The one entry of a key that may occur once: refuses a second one and any type but `expected`.
Status take_once(bool& seen, uint8_t type, uint8_t expected, std::string_view expected_name, std::string_view key) {
  // The repeat test comes first, so a second entry of the wrong type is reported as a duplicate,
  // not as a type error.
  if (seen) {
    return duplicate_field(key);
  }
  seen = true;
  if (type != expected) {
    return nbt::type_error(type, expected_name, key);
  }
  return {};
}

Result<std::string> read_text(nbt::Reader& reader) {
  Result<std::string_view> text = reader.read_string();
  if (!text) {
    return text.error();
  }
  return nbt::decode_java_string(*text);
}

Status read_version(nbt::Reader& reader, LevelData& data) {
  bool seen_name = false;
  return for_each_entry(reader, [&](uint8_t type, std::string_view key) -> Status {
    if (key != "Name") {
      // The number passed to skip follows the nesting: 1 in the root, 2 in Data and 3 here.
      return reader.skip(type, 3);
    }
    if (Status once = take_once(seen_name, type, nbt::kString, nbt::tag_name(nbt::kString), key); !once) {
      return once;
    }
    Result<std::string> text = read_text(reader);
    if (!text) {
      return text.error();
    }
    data.version_name = std::move(*text);
    return {};
  });
}

Status read_data(nbt::Reader& reader, LevelData& data) {
  bool seen_name = false;
  bool seen_played = false;
  bool seen_version = false;
  return for_each_entry(reader, [&](uint8_t type, std::string_view key) -> Status {
    if (key == "LevelName") {
      if (Status once = take_once(seen_name, type, nbt::kString, nbt::tag_name(nbt::kString), key); !once) {
        return once;
      }
      Result<std::string> text = read_text(reader);
      if (!text) {
        return text.error();
      }
      data.level_name = std::move(*text);
      return {};
    }
    if (key == "LastPlayed") {
      // Four integer widths are accepted, so take_once, which knows one expected type, does not
      // fit and its repeat test is written out.
      if (seen_played) {
        return duplicate_field(key);
      }
      seen_played = true;
      if (type != nbt::kByte && type != nbt::kShort && type != nbt::kInt && type != nbt::kLong) {
        return nbt::type_error(type, "an integer tag", key);
      }
      Result<int64_t> value = reader.read_integer(type);
      if (!value) {
        return value.error();
      }
      data.last_played = *value;
      return {};
    }
    if (key == "Version") {
      if (Status once = take_once(seen_version, type, nbt::kCompound, nbt::tag_name(nbt::kCompound), key); !once) {
        return once;
      }
      return read_version(reader, data);
    }
    return reader.skip(type, 2);
  });
}

// Unicode White_Space characters, as UTF-8 byte lengths at the front or back of `text`.
size_t white_space_length(uint32_t cp) {
  const bool white = (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
                     (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
                     cp == 0x3000;
  if (!white) {
    return 0;
  }
  // The white space code points end at U+3000, so three bytes are the longest case: U+0020 takes
  // 1, U+00A0 takes 2 and U+3000 takes 3.
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

// Decodes the valid UTF-8 character starting at `i`; 0xFFFFFFFF when there is none.
uint32_t char_at(std::string_view text, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return c;
  // For the bytes C2 A0 this gives (2 << 6) | 0x20 = 0xA0, the no-break space.
  if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) return ((c & 0x1F) << 6) | (b(i + 1) & 0x3F);
  if ((c & 0xF0) == 0xE0 && i + 2 < text.size())
    return ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
  // Four-byte characters end here too; none of them is white space, so blank() can take them as
  // visible text.
  return 0xFFFFFFFFu;
}

// Whether the text is empty once Unicode white space is trimmed from both ends (the decoded names
// are valid UTF-8, so a scan from the front suffices).
bool blank(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t length = white_space_length(char_at(text, i));
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

Result<LevelData> parse_level_nbt(std::string_view bytes) {
  nbt::Reader reader(bytes);
  if (Status root = reader.read_root(); !root) {
    return root.error();
  }
  LevelData data;
  bool seen_data = false;
  Status walked = for_each_entry(reader, [&](uint8_t type, std::string_view key) -> Status {
    if (key != "Data") {
      return reader.skip(type, 1);
    }
    if (Status once = take_once(seen_data, type, nbt::kCompound, nbt::tag_name(nbt::kCompound), key); !once) {
      return once;
    }
    return read_data(reader, data);
  });
  if (!walked) {
    return walked.error();
  }
  // Data is the only required entry; a missing name, time or version just leaves its field unset.
  if (!seen_data) {
    return missing_field("Data");
  }
  return data;
}

Result<LevelData> decode_level_file(std::string_view raw) {
  // 1F 8B is the gzip signature; other input is parsed as plain NBT.
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0x1F && static_cast<unsigned char>(raw[1]) == 0x8B) {
    // The limit is one byte above the cap, so output of exactly kLevelFileCap bytes can be told
    // from longer output.
    Result<std::string> inflated = gunzip_limited(raw, static_cast<size_t>(kLevelFileCap) + 1);
    if (!inflated) {
      return inflated.error();
    }
    if (inflated->size() > kLevelFileCap) {
      return Error("NBT 解压后超过 16 MiB 上限");
    }
    return parse_level_nbt(*inflated);
  }
  return parse_level_nbt(raw);
}

LevelSummary summarize_level(std::string_view file_name, const LevelData& data, int64_t now_ms) {
  LevelSummary summary;
  if (data.level_name && !blank(*data.level_name)) {
    summary.name = data.level_name;
  }
  // Times up to one day ahead of now_ms are accepted, and the sum is held at INT64_MAX instead of
  // overflowing. With now_ms = 1000 the accepted range is 1 to 86401000.
  const int64_t latest = now_ms > INT64_MAX - kOneDayMs ? INT64_MAX : now_ms + kOneDayMs;
  if (data.last_played && *data.last_played >= 1 && *data.last_played <= latest) {
    summary.last_played_ms = data.last_played;
  }
  summary.game_version = data.version_name;
  summary.metadata_status = std::string(file_name);
  if (!summary.name) {
    summary.metadata_status += "；名称采用目录名";
  }
  if (!summary.last_played_ms) {
    summary.metadata_status += "；时间采用文件系统修改时间";
  }
  return summary;
}

LevelSummary read_level_dat(const std::filesystem::path& world_folder) {
  std::vector<std::string> failures;
  // level.dat_old is tried only after level.dat could not be read or parsed.
  for (const std::string_view file_name : {std::string_view("level.dat"), std::string_view("level.dat_old")}) {
    Result<std::string> raw = files::read_capped(world_folder / std::string(file_name), kLevelFileCap);
    // A failed read is put into the same Result as a failed parse, so both reach the failure list.
    Result<LevelData> data = raw ? decode_level_file(*raw) : Result<LevelData>(raw.error());
    if (data) {
      return summarize_level(file_name, *data, clock::now_ms());
    }
    failures.push_back(std::string(file_name) + ": " + data.error().message());
  }
  LevelSummary summary;
  std::string reasons;
  for (const std::string& failure : failures) {
    if (!reasons.empty()) {
      reasons += "；";
    }
    reasons += failure;
  }
  // Name, time and version stay unset here; the text gives the reason for both files.
  summary.metadata_status = "替代信息：目录名 / 文件系统修改时间；" + reasons;
  return summary;
}

}  // namespace larkspan::content
