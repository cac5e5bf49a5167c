/*
 * Narrows the candidates in two stages: metadata sorts them into buckets by size, then the files
 * in buckets of two or more are read whole and hashed. find_duplicates drives both stages on the
 * calling thread and hands each remaining candidate to check_and_hash, which opens it, repeats the
 * path and metadata checks around the reads, and returns a digest, a reason for refusal or a stop.
 * The candidates share one read buffer, one byte counter and one progress throttle through
 * HashContext. The cancel flag is polled between files and between chunks.
 */
#include "duplicates/duplicate_finder.hpp"

#include <blake3.h>

#include <map>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>

#include "duplicates/file_probe.hpp"
#include "paths/paths.hpp"

namespace larkspan::duplicates {

namespace {

using records::Item;
using records::ItemKind;
using Clock = std::chrono::steady_clock;

constexpr const char* kTypeOrSizeChanged = "候选文件类型或大小已变化，跳过";
constexpr const char* kChangedOnOpen = "文件在打开时已变化，跳过";
constexpr const char* kPathChanged = "读取期间路径已变化，跳过";
constexpr const char* kGrewWhileReading = "读取期间文件大小已变化，跳过";
constexpr const char* kChangedWhileReading = "读取期间文件已变化，无法确认重复，跳过";

bool is_pack_or_mod(ItemKind kind) {
  return kind == ItemKind::ResourcePack || kind == ItemKind::Mod || kind == ItemKind::ShaderPack ||
         kind == ItemKind::DataPack;
}

std::string note_for(const Item& item, const std::string& reason) {
  return paths::display_text(item.path) + "：" + reason;
}

// The high four bits come first, so byte 0x0A becomes "0a" and a 32-byte digest becomes 64
// characters.
std::string to_hex(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return hex;
}

// Sends the hashing progress at most once per interval; the first and the last state always go out.
class ProgressThrottle {
 public:
  explicit ProgressThrottle(const DuplicateEventSender& events) : events_(events) {}

  void report(uint64_t processed, uint64_t total, bool force) {
    const Clock::time_point now = Clock::now();
    // A report inside the interval is only remembered, replacing the one held before it, until
    // flush() or a later report goes out. sent_once_ lets the first report through whatever the
    // clock reads, since last_sent_ starts at the clock's epoch.
    if (!force && sent_once_ && now - last_sent_ < kHashProgressInterval) {
      pending_ = true;
      pending_processed_ = processed;
      pending_total_ = total;
      return;
    }
    send(processed, total);
    last_sent_ = now;
    sent_once_ = true;
    pending_ = false;
  }

  // The last state, when it was held back.
  void flush() {
    if (pending_) send(pending_processed_, pending_total_);
    pending_ = false;
  }

 private:
  void send(uint64_t processed, uint64_t total) {
    if (!events_) return;
    std::string text = "只读重复候选检测：" + std::to_string(processed) + " / " + std::to_string(total) + " 个文件";
    // total is 0 when no two candidates share a size; the fraction is then 0 instead of the NaN
    // that 0/0 would give.
    const float fraction = total == 0 ? 0.0f : static_cast<float>(static_cast<double>(processed) / total);
    (void)events_(Progress{std::move(text), fraction});
  }

  // Held by reference, so the sender must outlive the throttle. An empty function is allowed:
  // send() then does nothing.
  const DuplicateEventSender& events_;
  Clock::time_point last_sent_{};
  bool sent_once_ = false;
  bool pending_ = false;
  uint64_t pending_processed_ = 0;
  uint64_t pending_total_ = 0;
};

struct Accepted {
  std::string digest;
};
struct Refused {
  std::string reason;
};
// Kept apart from Refused so that the file at which a cancel takes effect gets no note.
struct Stopped {};
using FileOutcome = std::variant<Accepted, Refused, Stopped>;

// Built anew for each file. bytes_hashed refers to the scan's own counter, so bytes of a file
// refused midway stay counted; processed is a copy, so reports sent during a file show the number
// finished before it.
struct HashContext {
  const std::atomic<bool>& cancel;
  std::vector<std::byte>& buffer;
  uint64_t& bytes_hashed;
  ProgressThrottle& progress;
  uint64_t processed;
  uint64_t total;
};

// The flag is only a request to stop and no other data is read on the strength of it, so relaxed
// order is enough.
bool cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// A candidate opened for reading after the checks before and right after opening.
struct OpenedCandidate {
  platform::UniqueFd file;
  std::filesystem::path guarded;
  FileMeta start;
};
using OpenOutcome = std::variant<OpenedCandidate, Refused>;

// Guard, path metadata, open, handle metadata: each check in its own step.
OpenOutcome open_in_steps(const Item& item, uint64_t size) {
  Result<std::filesystem::path> guarded = paths::guard_no_links(item.path);
  if (!guarded) return Refused{guarded.error().message()};
  Result<FileMeta> before = path_meta(*guarded);
  if (!before) return Refused{before.error().message()};
  // The size comes from the earlier bucketing, so a file that grew or shrank since then is refused
  // before it is opened.
  if (before->is_link || before->size != size || before->is_dir) return Refused{kTypeOrSizeChanged};
  const FileMeta start = *before;

  Result<platform::DirHandle> parent = paths::open_dir_checked(guarded->parent_path());
  if (!parent) return Refused{parent.error().message()};
  Result<platform::UniqueFd> file = parent->open_file(guarded->filename().native());
  if (!file) return Refused{file.error().message()};
  Result<FileMeta> opened = handle_meta(file->get());
  if (!opened) return Refused{opened.error().message()};
  // The path can change between the metadata read and the open, so the handle must show the same
  // size and the same time to the nanosecond.
  if (opened->size != size || !opened->same_time(start)) return Refused{kChangedOnOpen};
  return OpenedCandidate{std::move(*file), std::move(*guarded), start};
}

// The same checks where the kernel guards and opens in one call: the file opened is the one the guard
// passes, and its metadata right after opening is the path's metadata at that very moment, so the
// metadata read before opening and the one read after it are one and the same.
OpenOutcome open_candidate(const Item& item, uint64_t size) {
  // Three outcomes: a value holding a file is used, a value holding nothing falls back to the
  // separate steps, and an error is a refusal.
  Result<std::optional<paths::GuardedFile>> quick = paths::open_guarded_file(item.path);
  if (quick && !*quick) return open_in_steps(item, size);
  if (!quick) {
    // A link or a missing component is reported with the guard's own text.
    if (Result<std::filesystem::path> guarded = paths::guard_no_links(item.path); !guarded) {
      return Refused{guarded.error().message()};
    }
    // The guard accepts the path by now, so the error of the first call is the one to report.
    return Refused{quick.error().message()};
  }
  paths::GuardedFile& opened = **quick;
  Result<FileMeta> meta = handle_meta(opened.file.get());
  if (!meta) return Refused{meta.error().message()};
  if (!meta->is_regular || meta->size != size) return Refused{kTypeOrSizeChanged};
  return OpenedCandidate{std::move(opened.file), std::move(opened.guarded), *meta};
}

// Verifies one candidate of bucket size `size` and hashes it whole; see the checks before opening,
// after opening, before every read and at the end.
FileOutcome check_and_hash(const Item& item, uint64_t size, HashContext& ctx) {
  if (cancelled(ctx.cancel)) return Stopped{};
  OpenOutcome opened = open_candidate(item, size);
  if (auto* refused = std::get_if<Refused>(&opened)) return std::move(*refused);
  OpenedCandidate& candidate = std::get<OpenedCandidate>(opened);
  const platform::UniqueFd& file = candidate.file;
  const FileMeta start = candidate.start;

  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  uint64_t bytes_read = 0;
  // The key stands for the path as first guarded; a later guard result with a different key means
  // that the path has changed.
  const std::string kept_key = paths::compare_key(candidate.guarded);
  for (;;) {
    if (cancelled(ctx.cancel)) return Stopped{};
    // The guard runs again before each read, including the one that finds the end. With full
    // reads, a 600000-byte file takes chunks of 262144, 262144 and 75712 bytes and then an empty
    // one, so the guard runs four times here.
    Result<std::filesystem::path> again = paths::guard_no_links(item.path);
    if (!again) return Refused{again.error().message()};
    if (paths::compare_key(*again) != kept_key) return Refused{kPathChanged};
    Result<size_t> n = read_some(file.get(), ctx.buffer);
    if (!n) return Refused{n.error().message()};
    if (*n == 0) break;
    bytes_read += *n;
    // Growth is refused before the excess is hashed or counted. Without this, a file that is
    // steadily appended to could keep the loop running. A file that ends early is caught by the
    // bytes_read comparison after the loop.
    if (bytes_read > size) return Refused{kGrewWhileReading};
    blake3_hasher_update(&hasher, ctx.buffer.data(), *n);
    ctx.bytes_hashed += *n;
    ctx.progress.report(ctx.processed, ctx.total, false);
  }

  // Path and handle are both examined because they reveal different changes: the handle shows a
  // rewrite of the open file, while the path shows another file put under the same name, which
  // leaves the handle's size and modification time as they were.
  Result<std::filesystem::path> final_path = paths::guard_no_links(item.path);
  if (!final_path) return Refused{final_path.error().message()};
  Result<FileMeta> end_path = path_meta(*final_path);
  if (!end_path) return Refused{end_path.error().message()};
  Result<FileMeta> end_handle = handle_meta(file.get());
  if (!end_handle) return Refused{end_handle.error().message()};
  const bool changed = bytes_read != size || end_path->is_dir || end_path->is_link ||
                       paths::compare_key(*final_path) != kept_key || end_path->size != size ||
                       !end_path->same_time(start) || end_handle->size != size || !end_handle->same_time(start);
  if (changed) return Refused{kChangedWhileReading};

  uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
  return Accepted{to_hex(digest, BLAKE3_OUT_LEN)};
}

}  // namespace

// Uses the same hasher and to_hex as the file check, so the result for a file's whole content
// equals the digest of its group.
std::string blake3_hex(const void* data, size_t size) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, data, size);
  uint8_t digest[BLAKE3_OUT_LEN];
  blake3_hasher_finalize(&hasher, digest, BLAKE3_OUT_LEN);
  return to_hex(digest, BLAKE3_OUT_LEN);
}

DuplicateScan find_duplicates(const std::vector<Item>& items, const std::atomic<bool>& cancel,
                              const DuplicateEventSender& events) {
  DuplicateScan scan;
  std::unordered_set<std::string> seen;
  // Files taken so far by device and inode: another name of one of them frees nothing when it goes.
  std::set<std::pair<uint64_t, uint64_t>> seen_files;
  // Candidates by size, as positions in `items`; the result copies only the members of groups.
  std::map<uint64_t, std::vector<size_t>> buckets;

  for (size_t index = 0; index < items.size(); ++index) {
    const Item& item = items[index];
    // A cancel in this stage returns no groups, since nothing has been hashed yet; the notes
    // gathered so far are kept.
    if (cancelled(cancel)) {
      scan.cancelled = true;
      return scan;
    }
    if (!item.available || !is_pack_or_mod(item.kind)) continue;
    Result<std::filesystem::path> guarded = paths::guard_no_links(item.path);
    if (!guarded) {
      scan.notes.push_back(note_for(item, guarded.error().message()));
      continue;
    }
    Result<FileMeta> meta = path_meta(*guarded);
    if (!meta) {
      scan.notes.push_back(note_for(item, meta.error().message()));
      continue;
    }
    if (meta->is_dir || meta->is_link) continue;
    // Both sets keep the first item and drop later ones without a note. Otherwise a path listed
    // twice would match itself and form a false group.
    if (!seen.insert(paths::compare_key(*guarded)).second) continue;
    if (!seen_files.insert({meta->device, meta->inode}).second) continue;
    buckets[meta->size].push_back(index);
  }

  uint64_t total = 0;
  // A file with a size of its own cannot have a duplicate, so it is never read: sizes 10, 10, 10
  // and 25 leave one bucket and a total of 3. erase() already returns the next position, so only
  // the other branch advances.
  for (auto it = buckets.begin(); it != buckets.end();) {
    if (it->second.size() < 2) {
      it = buckets.erase(it);
    } else {
      total += it->second.size();
      ++it;
    }
  }
  ProgressThrottle progress(events);
  // Forced, and sent even for a total of 0, so a scan with nothing to hash still reports its
  // progress once.
  progress.report(0, total, true);
  std::vector<std::byte> buffer(kReadChunk, std::byte{0});

  // The map's order gives the groups their order, and the size in the key later becomes the
  // group's file_size.
  std::map<std::pair<uint64_t, std::string>, std::vector<size_t>> by_digest;
  uint64_t processed = 0;
  for (auto& [size, candidates] : buckets) {
    for (size_t index : candidates) {
      const Item& candidate = items[index];
      HashContext ctx{cancel, buffer, scan.bytes_hashed, progress, processed, total};
      FileOutcome outcome = check_and_hash(candidate, size, ctx);
      if (std::holds_alternative<Stopped>(outcome)) {
        scan.cancelled = true;
        // Leaves only this bucket's loop; the check below it ends the outer one. The digests
        // gathered so far still become groups.
        break;
      }
      if (auto* accepted = std::get_if<Accepted>(&outcome)) {
        scan.files_hashed += 1;
        by_digest[{size, std::move(accepted->digest)}].push_back(index);
      } else {
        scan.notes.push_back(note_for(candidate, std::get<Refused>(outcome).reason));
      }
      // Refused files count as well, so the figure reaches the total unless the scan is cancelled.
      processed += 1;
      progress.report(processed, total, false);
    }
    if (scan.cancelled) break;
  }
  // The report for the last file is not forced and may still be held back by the throttle.
  progress.flush();

  for (auto& [key, members] : by_digest) {
    // An equal size alone proves nothing: three files of one size with digests A, A and B give one
    // group of two, and the third file is dropped here.
    if (members.size() < 2) continue;
    DuplicateGroup group{key.second, {}, key.first};
    group.members.reserve(members.size());
    for (size_t index : members) group.members.push_back(items[index]);
    scan.groups.push_back(std::move(group));
  }
  return scan;
}

}  // namespace larkspan::duplicates
