#pragma once
// The interface thread's memory of the application, and the single-threaded cell that holds it: a
// second simultaneous taker is noticed (try_borrow answers nothing) rather than let through.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/commands.hpp"
#include "records/item.hpp"
#include "records/listed_items.hpp"
#include "records/operation.hpp"
#include "records/settings.hpp"
#include "space/space_tree.hpp"

namespace larkspan::ui::shell {

template <class T>
class StateCell;
struct IconCache;

using Clock = std::chrono::steady_clock;

struct UiState {
  // Settings
  records::Settings settings;
  std::vector<std::filesystem::path> root_dirs;  // the Minecraft roots, in source order
  uint64_t appearance_request = 0;
  bool appearance_pending = false;

  // Content list
  std::vector<records::Item> instance_items;  // every game directory of the index

  // Content page: the list on display, its selection and ticks, the duplicate rows
  records::ListedItems items;                // in row order, with the row of each id; shared with the rows and icons
  std::vector<records::Item> version_items;  // every version of the index, in the dialog's order
  std::optional<records::Item> selected_item;
  std::unordered_set<std::string> checked_ids;
  std::vector<records::Item> duplicates;
  std::shared_ptr<StateCell<IconCache>> icons;  // set when the content handlers are installed

  // Item query schedule
  std::optional<Clock::time_point> query_due;
  std::optional<Clock::time_point> last_query_at;
  std::optional<app::ItemQuery> last_query;  // the query last sent
  uint64_t query_generation = 0;
  // The values behind the game-directory filter's entries; entry 0 (all) has none.
  std::vector<std::optional<std::string>> game_dir_choices;

  // Results kept for later
  std::vector<std::string> issues;  // at most kMaxIssues, no two equal
  std::string last_status;          // untranslated, shown again after a language switch
  // A result of the user's action is on show: a refresh's reports leave it until the user acts again.
  bool status_held = false;
  // The status on show is the operation dialog's preview's; the one before it comes back when the
  // dialog closes without running.
  bool status_of_dialog = false;
  std::string status_before_dialog;
  bool status_before_dialog_held = false;
  // Notices kept on show until the user dismisses them (a recovery at start, a failed save).
  std::vector<std::string> kept_notices;
  std::string last_history_text;
  std::string last_duplicate_notice;  // untranslated, as last_status

  // Binding dialog: the running script detection (its version choices and the item it binds are
  // the content page's `version_items` and `selected_item`)
  uint64_t detect_request = 0;
  std::string detection_script_path;  // the two fields as they were when the detection started
  std::string detection_working_dir;

  // Operation dialog: the targets fixed when it opened, the fingerprint of the last preview request
  // and the plan of the preview on show.
  std::vector<std::string> operation_targets;
  std::string preview_fingerprint;
  // The parameters the dialog's text answers to (set at opening and with each preview request): a
  // change reaction that finds them unchanged leaves the text and the preview alone.
  std::string shown_operation_fingerprint;
  std::optional<records::Plan> previewed_plan;

  // Closing waits for the running task.
  bool close_pending = false;

  // Storage page
  uint64_t space_generation = 0;
  std::optional<uint64_t> pending_auto_analysis;  // generation of the analysis an added directory awaits
  std::optional<std::filesystem::path> pending_analysis_dir;
  std::optional<space::SpaceTree> space_tree;
  uint64_t space_node = 0;           // the node the tree map shows
  std::vector<uint64_t> space_path;  // the nodes shown before, for going up
  // The roots behind each source choice; choice 0 stands for all of them.
  std::vector<std::vector<std::filesystem::path>> space_root_choices;
  std::optional<int> expected_space_root;  // a source choice the program made itself
};

inline constexpr std::size_t kMaxIssues = 100;

template <class T>
class StateCell {
 public:
  class Borrow {
   public:
    explicit Borrow(StateCell& cell) : cell_(&cell) { cell_->borrowed_ = true; }
    Borrow(Borrow&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    Borrow& operator=(Borrow&&) = delete;
    ~Borrow() {
      if (cell_ != nullptr) cell_->borrowed_ = false;
    }
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    StateCell* cell_;
  };

  // The value for exclusive use, or nothing while someone else holds it.
  std::optional<Borrow> try_borrow() {
    if (borrowed_) return std::nullopt;
    return std::optional<Borrow>(std::in_place, *this);
  }
  bool borrowed() const { return borrowed_; }

 private:
  T value_{};
  bool borrowed_ = false;
};

using UiStateCell = StateCell<UiState>;

}  // namespace larkspan::ui::shell
