/*
 * Upserts the given items in order through the fixture's index, stopping at the first failure and
 * returning it.
 */
#include "item_fixture.hpp"

#include "index/item_store.hpp"

namespace larkspan::index::testing {

Status IndexTest::store_items_for_test(const std::vector<records::Item>& items, int64_t generation) {
  for (const auto& item : items) {
    if (auto status = upsert_item(index(), item, generation); !status) return status;
  }
  return {};
}

}  // namespace larkspan::index::testing
