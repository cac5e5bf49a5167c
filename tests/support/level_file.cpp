/*
 * Builds the level data as one uncompressed string of named tags, appended in reading order, and
 * gzips it whole at the end. Each tag is a type byte, a 16-bit name length and the name, with its
 * payload right behind. A compound carries no length: it stays open until a zero byte closes it,
 * so each one opened needs its own closing byte.
 */
#include "support/level_file.hpp"

#include "support/gzip.hpp"

namespace larkspan::testing {

namespace {

constexpr char kLong = 4;
constexpr char kString = 8;
constexpr char kCompound = 10;

// High byte first: 300 goes out as 01 2C.
void put_u16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}
void put_name(std::string& out, char tag, const std::string& name) {
  out.push_back(tag);
  put_u16(out, static_cast<uint16_t>(name.size()));
  out += name;
}
void put_string(std::string& out, const std::string& name, const std::string& value) {
  put_name(out, kString, name);
  put_u16(out, static_cast<uint16_t>(value.size()));
  out += value;
}
void put_long(std::string& out, const std::string& name, int64_t value) {
  put_name(out, kLong, name);
  // Also high byte first, so the shift runs from 56 down to 0.
  for (int shift = 56; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> shift) & 0xff));
  }
}

}  // namespace

std::string level_dat(const std::string& level_name, std::optional<int64_t> last_played_ms,
                      const std::optional<std::string>& version_name) {
  std::string nbt;
  // The root is a named tag too, with an empty name: 0A 00 00.
  put_name(nbt, kCompound, "");
  put_name(nbt, kCompound, "Data");
  put_string(nbt, "LevelName", level_name);
  if (last_played_ms) put_long(nbt, "LastPlayed", *last_played_ms);
  if (version_name) {
    put_name(nbt, kCompound, "Version");
    put_string(nbt, "Name", *version_name);
    nbt.push_back(0);  // end Version
  }
  nbt.push_back(0);  // end Data
  nbt.push_back(0);  // end root
  return gzip_compress(nbt);
}

}  // namespace larkspan::testing
