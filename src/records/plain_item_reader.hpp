#pragma once
// A quick reader for item records in the exact layout write_item gives them, the form nearly every
// stored row has. It reads a list's rows several times faster than the general reader by expecting
// each key in turn instead of looking it up; whatever it is not sure of sends the row back to the
// general reader, so both give the same result for every text.

#include <optional>
#include <string_view>

#include "records/item.hpp"

namespace larkspan::records {

// Reads `json` into `view` and `content` when it is an item record as write_item writes it: every key
// once and in its order, no white space, strings without escapes, whole numbers from 0 to 18 digits
// and no tags. False for any other text (including every text the general reader refuses): `view`
// and `content` are then unspecified and the caller reads the text with read_item_view. When it
// returns true, `view` and `content` are what read_item_view gives for the same text, except that the
// view's preview entry points into `json`.
bool read_plain_item_view(std::string_view json, ItemView& view, std::optional<ContentMetadata>& content);

}  // namespace larkspan::records
