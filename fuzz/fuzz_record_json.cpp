// Arbitrary bytes through the record readers (item, settings, journal, manifest). A record that reads
// must write without error and read back equal; a text the quick item reader takes must read the same
// through the general one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "records/item.hpp"
#include "records/operation.hpp"
#include "records/plain_item_reader.hpp"
#include "records/settings.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

template <class Record>
std::string pretty_text(const Record& record) {
  std::string out;
  const larkspan::Status s = larkspan::records::write_pretty(record, [&](std::string_view bytes) -> larkspan::Status {
    out.append(bytes);
    return {};
  });
  require(s.ok());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace larkspan::records;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  {
    JsonReader reader(input);
    auto item = read_item(reader);
    if (item.ok() && reader.finish().ok()) {
      auto text = write_item(*item);
      require(text.ok());
      JsonReader again(*text);
      auto back = read_item(again);
      require(back.ok() && again.finish().ok());
      Item expected = *item;
      expected.favorite = false;
      expected.tags.clear();
      expected.last_opened_ms.reset();
      require(*back == expected);
    }
  }
  {
    ItemView view;
    std::optional<ContentMetadata> content;
    if (read_plain_item_view(input, view, content)) {
      JsonReader reader(input);
      auto item = read_item(reader);
      require(item.ok() && reader.finish().ok());
      Item quick = view.to_item();
      quick.content = std::move(content);
      // The list takes these three from columns of their own, never from the record.
      quick.favorite = item->favorite;
      quick.tags = item->tags;
      quick.last_opened_ms = item->last_opened_ms;
      require(quick == *item);
    }
  }
  if (auto settings = read_settings(input); settings.ok()) {
    auto text = write_settings(*settings);
    require(text.ok());
    auto back = read_settings(*text);
    require(back.ok() && *back == *settings);
  }
  if (auto report = read_report(input); report.ok()) {
    auto back = read_report(pretty_text(*report));
    require(back.ok() && *back == *report);
    auto compact = write_compact(report->plan);
    require(compact.ok());
    JsonReader plan_reader(*compact);
    auto plan = read_plan(plan_reader);
    require(plan.ok() && plan_reader.finish().ok() && *plan == report->plan);
  }
  if (auto backup = read_backup(input); backup.ok()) {
    auto back = read_backup(pretty_text(*backup));
    require(back.ok() && *back == *backup);
  }
  return 0;
}
