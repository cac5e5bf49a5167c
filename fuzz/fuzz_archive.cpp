// Archives from outside: the structure check, then entry reads within caps and the shared budget.

#include <cstddef>
#include <cstdint>
#include <string>

#include "content/archive_check.hpp"
#include "content/metadata_source.hpp"

using namespace larkspan::content;

// Runs one input through the archive reader: bytes that fail the check end the run, while others
// become a single source whose reads, by fixed and then by listed names, share 4 MiB.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  larkspan::Result<ZipArchive> archive = check_zip_structure(
      memory_input(std::string(reinterpret_cast<const char*>(data), size)));
  if (!archive) {
    return 0;
  }
  MetadataSource source = MetadataSource::archive(std::move(archive).value(), 4 * 1024 * 1024);
  for (const char* name : {"pack.mcmeta", "fabric.mod.json", "META-INF/mods.toml", "pack.png", "../x", ""}) {
    (void)read_archive_entry(source, name, 1024 * 1024);
  }
  size_t read = 0;
  for (const ZipEntry& entry : source.zip()->entries()) {
    // Entries 1 to 64 are read and the 65th ends the loop, which bounds a run on a long listing.
    if (++read > 64) {
      break;
    }
    (void)read_archive_entry(source, entry.name, 1024 * 1024);
  }
  return 0;
}
