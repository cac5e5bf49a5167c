#!/usr/bin/env bash
# Fails when a test or benchmark hands the window an action, page, list key, file purpose or sort
# order as a bare number: the named values (OperationAction::Copy, RowAction::Rename, Page::Worlds,
# ...) say what each call asks for. A value that no name covers (an unknown action, on purpose) is
# given a named constant in its test. Prints every offending line.
#
# Usage: check_named_actions.sh [source root]   (default: the checkout this script lies in)
set -uo pipefail
cd "${1:-$(dirname "$0")/../..}" || exit 2

# The value is the first argument of these calls...
first='\b(set_operation_action|open_operation_dialog|set_batch_action|item_key_action|page_selected|set_current_page|choose_path|choose_folder|set_sort_index)\(\s*-?[0-9]+\s*[,)]'
# ...the second of these (the first is an item id or a tile's node)...
second='\b(row_action|space_tile_action)\(.*,\s*-?[0-9]+\s*\)'
# ...the last Q_ARG of a call by name...
by_name='"(row_action|space_tile_action|open_operation_dialog|item_key_action|page_selected|choose_path|choose_folder)".*Q_ARG\(int,\s*-?[0-9]+\)'
# ...and what a test compares these properties with.
compared='\b(operation_action|batch_action|current_page|sort_index)\(\),\s*-?[0-9]+\s*\)'

found=$(grep -rnP --include='*.cpp' --include='*.hpp' "($first)|($second)|($by_name)|($compared)" tests bench)
if [[ -n "$found" ]]; then
  echo "$found"
  echo "check_named_actions: $(wc -l <<<"$found") line(s) pass a window action, page, key or order as a bare number" >&2
  exit 1
fi
echo "check_named_actions: every window action, page, key and order in tests and benchmarks is named"
