#pragma once
// The window's named numbers, one list for QML and C++: QML writes Page.Duplicates, C++
// Page::Duplicates. The window properties and callbacks that carry them stay plain ints; these names
// say what each value means.

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace larkspan::ui {

// The thirteen pages, in the sidebar's order (the values of current_page and page_selected).
namespace Page {
Q_NAMESPACE
QML_ELEMENT
enum Value {
  Overview = 0,
  Versions = 1,
  Worlds = 2,
  ResourcePacks = 3,
  Mods = 4,
  ShaderPacks = 5,
  Storage = 6,
  History = 7,
  Settings = 8,
  DataPacks = 9,
  Favorites = 10,
  Recent = 11,
  Duplicates = 12,
};
Q_ENUM_NS(Value)
}  // namespace Page

// The entries of a content row's menu (the action of row_action).
namespace RowAction {
Q_NAMESPACE
QML_ELEMENT
enum Value {
  ShowInFolder = 0,
  CopyPath = 1,
  Rename = 2,
  Copy = 3,
  Move = 4,
  Backup = 5,
  Recycle = 6,
  ToggleFavorite = 7,
  OpenLauncher = 8,
};
Q_ENUM_NS(Value)
}  // namespace RowAction

// The list keys' codes (the argument of item_key_action). The keys that act on the target item have
// the code of the row action they run.
namespace KeyAction {
Q_NAMESPACE
QML_ELEMENT
enum Value {
  Enter = RowAction::ShowInFolder,
  CopyPath = RowAction::CopyPath,
  Rename = RowAction::Rename,
  Backup = RowAction::Backup,
  Recycle = RowAction::Recycle,
  CheckAll = 10,
  ClearChecks = 11,
  Up = 12,
  Down = 13,
};
Q_ENUM_NS(Value)
}  // namespace KeyAction

// The operation dialog's actions (operation_action, open_operation_dialog), in the order of the
// operations' own list.
namespace OperationAction {
Q_NAMESPACE
QML_ELEMENT
enum Value {
  Rename = 0,
  Copy = 1,
  Move = 2,
  Backup = 3,
  Recycle = 4,
  Restore = 5,
};
Q_ENUM_NS(Value)
}  // namespace OperationAction

// What a tree-map tile, its menu or the storage page's buttons ask for (the action of
// space_tile_action).
namespace TileAction {
Q_NAMESPACE
QML_ELEMENT
enum Value {
  Select = 0,
  Open = 1,
  Up = 2,
  Reveal = 3,
  ViewInList = 4,
};
Q_ENUM_NS(Value)
}  // namespace TileAction

// What the file chooser of choose_path is for: the controller's purposes (app::FilePurpose).
namespace FilePurpose {
Q_NAMESPACE
QML_ELEMENT
enum Value {
  LauncherProgram = 0,
  LauncherWorkingDir = 1,
  Java = 2,
  Script = 3,
  ScriptWorkingDir = 4,
};
Q_ENUM_NS(Value)
}  // namespace FilePurpose

// The list's sort orders (the values of sort_index): the index's orders (index::ItemSort).
namespace SortOrder {
Q_NAMESPACE
QML_ELEMENT
enum Value {
  Name = 0,
  SizeDescending = 1,
  SizeAscending = 2,
  TimeDescending = 3,
  TimeAscending = 4,
  Ownership = 5,
  RecentlyOpened = 6,
};
Q_ENUM_NS(Value)
}  // namespace SortOrder

}  // namespace larkspan::ui
