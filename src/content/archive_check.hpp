#pragma once
// The structural check of a ZIP container: the end record, the optional ZIP64 records and every
// central-directory record are tested before any entry is read. The checked directory is what the
// archive reader then uses, so an archive is parsed once, by one set of rules.

#include <memory>
#include <string_view>

#include "content/archive_input.hpp"
#include "content/zip_archive.hpp"
#include "records/error.hpp"

namespace larkspan::content {

namespace archive_text {
inline constexpr std::string_view kNotFileOrFolder = "不是普通文件或目录";
inline constexpr std::string_view kEndMissing = "归档末尾记录缺失";
inline constexpr std::string_view kEndDamaged = "ZIP 末尾记录损坏或包含尾随数据";
inline constexpr std::string_view kSplit = "不读取分卷归档";
inline constexpr std::string_view kSplitZip64 = "不读取分卷 ZIP64 归档";
inline constexpr std::string_view kZip64OutOfRange = "ZIP64 记录越界";
inline constexpr std::string_view kZip64Damaged = "ZIP64 记录损坏或超出上限";
inline constexpr std::string_view kOverLimit = "归档目录超出安全上限（40000 条目 / 8 MiB）";
inline constexpr std::string_view kCountOrZip64Missing = "归档条目计数异常或 ZIP64 记录缺失";
inline constexpr std::string_view kDirectoryRange = "归档中央目录范围异常";
inline constexpr std::string_view kRecordIncomplete = "归档目录条目不完整";
inline constexpr std::string_view kRecordDamaged = "归档目录条目损坏";
inline constexpr std::string_view kRecordOutOfRange = "归档目录条目越界";
inline constexpr std::string_view kUnsafeName = "归档包含不安全路径条目";
inline constexpr std::string_view kDuplicateName = "归档包含重复路径条目，拒绝歧义元信息";
inline constexpr std::string_view kOtherDisk = "归档条目指向其他分卷";
inline constexpr std::string_view kEncrypted = "不读取加密归档";
inline constexpr std::string_view kLinkEntry = "归档包含链接条目";
inline constexpr std::string_view kCountOrLength = "归档目录计数或长度不一致";
inline constexpr std::string_view kReaderFailed = "ZIP/JAR 结构损坏或格式不受支持";
// Entry reads.
inline constexpr std::string_view kUnsafeRequest = "元信息中的归档路径不安全";
inline constexpr std::string_view kEntryUnreadable = "归档条目无法读取";
inline constexpr std::string_view kRefusedEntry = "拒绝加密、目录或链接元信息条目";
inline constexpr std::string_view kOverCap = "元信息或图标超出读取上限";
inline constexpr std::string_view kContentDamaged = "归档内容损坏或校验失败";
}  // namespace archive_text

// Checks the container held by `input` and, when it passes, returns it opened as a ZipArchive.
// The errors are the texts above; a failure of the archive reader after a passed check is
// kReaderFailed with the reader's error as the cause. Input errors (a failed read) are returned as they are.
Result<ZipArchive> check_zip_structure(std::unique_ptr<ArchiveInput> input);

}  // namespace larkspan::content
