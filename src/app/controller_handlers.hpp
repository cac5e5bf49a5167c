#pragma once
// The command handlers of the controller, one overload per command. Each returns nothing or the
// error that the controller reports; refusals are made before they run.

#include <string>
#include <vector>

#include "app/controller_state.hpp"
#include "operations/context.hpp"
#include "records/item.hpp"

namespace larkspan::app {

// Tasks.
Status handle(Controller& c, command::Refresh& cmd);
Status handle(Controller& c, command::RefreshChanged& cmd);
Status handle(Controller& c, command::RefreshAndAnalyze& cmd);
Status handle(Controller& c, command::AnalyzeSpace& cmd);
Status handle(Controller& c, command::FindDuplicates& cmd);
Status handle(Controller& c, command::PreviewOperation& cmd);
Status handle(Controller& c, command::ExecuteOperation& cmd);
Status handle(Controller& c, command::OperationFinished& cmd);
Status handle(Controller& c, command::OperationFailed& cmd);

// Settings, sources, launchers and bindings.
Status handle(Controller& c, command::SetWatching& cmd);
Status handle(Controller& c, command::SaveAppearance& cmd);
Status handle(Controller& c, command::AddSource& cmd);
Status handle(Controller& c, command::RemoveSource& cmd);
Status handle(Controller& c, command::SaveLauncher& cmd);
Status handle(Controller& c, command::RemoveLauncher& cmd);
Status handle(Controller& c, command::SaveBinding& cmd);
Status handle(Controller& c, command::ClearBinding& cmd);
Status handle(Controller& c, command::SetDefaultLauncher& cmd);

// Items, shell and dialogs.
Status handle(Controller& c, command::ReloadItems& cmd);
Status handle(Controller& c, command::SaveAnnotations& cmd);
Status handle(Controller& c, command::ShowItem& cmd);
Status handle(Controller& c, command::RevealItem& cmd);
Status handle(Controller& c, command::RevealPath& cmd);
Status handle(Controller& c, command::ExportLicences& cmd);
Status handle(Controller& c, command::CopyToClipboard& cmd);
Status handle(Controller& c, command::PickFile& cmd);
Status handle(Controller& c, command::PickFolder& cmd);
Status handle(Controller& c, command::LoadHistory& cmd);
Status handle(Controller& c, command::OpenHistoryFolder& cmd);

// Launchers and scripts.
Status handle(Controller& c, command::OpenLauncher& cmd);
Status handle(Controller& c, command::RunLaunchScript& cmd);
Status handle(Controller& c, command::DetectLaunchScript& cmd);

// Shared steps.
// The exit status as the launch messages show it: the code in decimal ("1"; a program ended by a
// signal has 128 plus the signal number).
std::string exit_text(uint32_t code);
// Saves `next` and only then makes it the live settings; a failed save leaves them as they were,
// sends them to the window again and raises a notice that stays until dismissed.
Status commit_settings(Controller& c, records::Settings next);
// Whether `error` is a failed settings save, which its notice already shows to the user.
bool is_failed_settings_save(const Error& error);
// Every indexed item (no search, no filter, any kind, by name), or only the items of one kind.
Result<std::vector<records::Item>> query_all(Controller& c);
Result<std::vector<records::Item>> query_kind(Controller& c, records::ItemKind kind);
// The data directory, or "数据目录缺失".
Result<std::filesystem::path> require_data_dir(const Controller& c);
// What a file operation needs of the settings, the indexed instances and the data directory.
Result<operations::OperationContext> operation_context(Controller& c);
// Removes what recycles killed on the way left in the user's trashes (the home trash and those of the
// sources' devices), so that neither the history nor another trash client shows it.
void tidy_trashes(const Controller& c);
// The history page's text, read after the trashes were tidied.
Result<std::string> history_text(Controller& c, const operations::OperationContext& context);

}  // namespace larkspan::app
