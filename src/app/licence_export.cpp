/*
 * Writes the licence texts built into the program to a text file in the data directory.
 * export_notices inflates the embedded gzip stream in memory and hands the text to export_text,
 * which publishes it without replacing anything. A file already under that name, whether found
 * before or after the writing, goes to compare_existing, so repeating an export of the same texts
 * succeeds with the same path.
 */
#include "app/licence_export.hpp"

#include <zlib.h>

#include <array>

#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "platform/fileops_publish.hpp"
#include "version/version.hpp"

namespace larkspan::licences {

std::string licence_file_name() { return "Larkspan-" + std::string(program_version()) + "-licenses.txt"; }

Result<std::string> inflate_gzip_capped(std::string_view compressed) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer. From here on every
  // return needs an inflateEnd.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return Error("内置许可解压失败", Error("zlib init failed"));
  std::string out;
  std::array<unsigned char, 64 * 1024> chunk{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = chunk.data();
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    // Empty input ends here too: inflate can make no progress and reports a buffer error, usually
    // without a message, hence the fixed text.
    if (status != Z_OK && status != Z_STREAM_END) {
      const std::string reason = stream.msg != nullptr ? stream.msg : "corrupt or truncated gzip stream";
      inflateEnd(&stream);
      return Error("内置许可解压失败", Error(reason));
    }
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
    // Checked after each chunk, so the text exceeds the limit by at most 64 KiB before it is
    // refused; exactly 16 MiB passes.
    if (out.size() > kMaxNoticesBytes) {
      inflateEnd(&stream);
      return Error("内置许可超出大小上限");
    }
    // Input used up with room left in the chunk means that nothing more can come. A full chunk may
    // only be hiding pending output, so the loop then goes round again.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
      inflateEnd(&stream);
      return Error("内置许可解压失败", Error("truncated gzip stream"));
    }
  }
  inflateEnd(&stream);
  return out;
}

Result<std::string> inflate_notices() { return inflate_gzip_capped(embedded_notices()); }

namespace {

Result<std::filesystem::path> compare_existing(const std::filesystem::path& target, const std::string& text) {
  Result<std::filesystem::path> existing = paths::guard_no_links(target);
  if (!existing) return existing.error();
  Result<std::string> bytes = files::read_capped(*existing, kMaxNoticesBytes);
  if (!bytes) return bytes.error();
  if (*bytes == text) return target;
  return Error("已有许可文件内容不同，请先手动移动该文件后重试：" + paths::display_text(target));
}

}  // namespace

Result<std::filesystem::path> export_text(const std::filesystem::path& data_dir, const std::string& text) {
  Result<std::filesystem::path> dir = paths::guard_no_links(data_dir);
  if (!dir) return dir.error();
  const std::string file_name = licence_file_name();
  const std::filesystem::path target = *dir / file_name;
  Result<platform::DirHandle> handle = paths::open_dir_checked(*dir);
  if (!handle) return Error("创建许可文件失败", handle.error());
  if (handle->stat(file_name)) return compare_existing(target, text);

  // Written under a temporary name and renamed into place without replacing, so a failed write
  // never leaves a partial licence file behind.
  Result<platform::PendingFile> pending = platform::PendingFile::create(*handle, 0600);
  if (!pending) return Error("创建许可文件失败", pending.error());
  if (Status written = pending->write_all(text); !written) return Error("写入许可文件失败", written.error());
  if (Status flushed = pending->flush(); !flushed) return flushed.error();
  Result<bool> published = pending->publish(file_name);
  if (!published) return Error("创建许可文件失败", published.error());
  // The name was taken after the stat above; the new file is not published and the one that got
  // there first is compared.
  if (!*published) return compare_existing(target, text);
  return target;
}

// The directory is checked before inflating, so an unusable one fails without that work.
Result<std::filesystem::path> export_notices(const std::filesystem::path& data_dir) {
  Result<std::filesystem::path> dir = paths::guard_no_links(data_dir);
  if (!dir) return dir.error();
  Result<std::string> text = inflate_notices();
  if (!text) return text.error();
  return export_text(*dir, *text);
}

}  // namespace larkspan::licences
