#include "shell/listed_items.hpp"

namespace larkspan::ui::shell {

ListedItems::ListedItems(std::vector<records::Item> items) {
  auto data = std::make_shared<Data>();
  data->items = std::move(items);
  data->rows.reserve(data->items.size());
  for (std::size_t row = 0; row < data->items.size(); ++row) {
    data->rows.emplace(data->items[row].id, static_cast<int>(row));
  }
  data_ = std::move(data);
}

const std::vector<records::Item>& ListedItems::items() const {
  static const std::vector<records::Item> kNone;
  return data_ ? data_->items : kNone;
}

std::optional<int> ListedItems::row_of(std::string_view id) const {
  if (!data_) return std::nullopt;
  const auto found = data_->rows.find(id);
  if (found == data_->rows.end()) return std::nullopt;
  return found->second;
}

const records::Item* ListedItems::find(std::string_view id) const {
  const std::optional<int> row = row_of(id);
  return row ? &data_->items[static_cast<std::size_t>(*row)] : nullptr;
}

}  // namespace larkspan::ui::shell
