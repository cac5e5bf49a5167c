#include "window/main_window.hpp"

#include <QStringListModel>

#include <memory>
#include <type_traits>

namespace larkspan::ui {

MainWindow::MainWindow(QObject* parent) : QObject(parent) {
#define LK_SKIP_VALUE(Type, name, initial)
#define LK_SKIP_BOUND_TEXT(name, key)
#define LK_EMPTY_MODEL(name) replace_model(name##_, nullptr, nullptr);
  LARKSPAN_WINDOW_PROPERTIES(LK_SKIP_VALUE, LK_SKIP_BOUND_TEXT, LK_EMPTY_MODEL)
  attach_globals(*own_text_, *own_theme_);
  connect(this, &MainWindow::light_theme_changed, this, [this] { theme_global().set_light(light_theme_); });
  install_change_watches();
}

MainWindow::MainWindow(TextGlobal& text, ThemeGlobal& theme, QObject* parent) : MainWindow(parent) {
  attach_globals(text, theme);
}

void MainWindow::attach_globals(TextGlobal& text, ThemeGlobal& theme) {
  for (const QMetaObject::Connection& link : global_links_) disconnect(link);
  global_links_.clear();
  text_ = &text;
  theme_ = &theme;
  // light_theme and the theme global's light are one value; the window's value wins when linked.
  theme.set_light(light_theme_);
  global_links_ << connect(&theme, &ThemeGlobal::light_changed, this,
                           [this] { set_light_theme(theme_global().light()); });
  global_links_ << connect(&text, &TextGlobal::english_changed, this, &MainWindow::announce_unset_bound_texts);
  global_links_ << connect(&text, &TextGlobal::translate_changed, this, &MainWindow::announce_unset_bound_texts);
  announce_unset_bound_texts();
}

MainWindow::~MainWindow() = default;

bool MainWindow::close_requested() { return close_requested_handler_ ? close_requested_handler_() : false; }

void MainWindow::set_bound_text(QString& stored, bool& set, const QString& value, QString (MainWindow::*shown)() const,
                                void (MainWindow::*changed)()) {
  const QString before = (this->*shown)();
  stored = value;
  set = true;
  if (before != value) emit(this->*changed)();
}

void MainWindow::replace_model(QAbstractItemModel*& stored, std::unique_ptr<QAbstractItemModel> model,
                               void (MainWindow::*changed)()) {
  if (!model) model = std::make_unique<QStringListModel>();
  QAbstractItemModel* previous = stored;
  model->setParent(this);
  stored = model.release();  // owned by this window from now on
  if (changed != nullptr) emit(this->*changed)();
  // QML may still hold the previous model until it has taken the new one.
  if (previous != nullptr) previous->deleteLater();
}

void MainWindow::announce_unset_bound_texts() {
#define LK_ANNOUNCE_UNSET(name, key) \
  if (!name##_set_) emit name##_changed();
#define LK_SKIP_MODEL(name)
  LARKSPAN_WINDOW_PROPERTIES(LK_SKIP_VALUE, LK_ANNOUNCE_UNSET, LK_SKIP_MODEL)
}

void MainWindow::install_change_watches() {
  // A change schedules the watch's callback for after the writing code has returned to the event loop:
  // a writer that holds the interface state never runs the reaction itself, and several writes in a
  // row give one reaction. Setters notify only real changes; the reaction decides what they mean.
  const auto watch = [this](auto signal, auto callback) {
    auto scheduled = std::make_shared<bool>(false);
    connect(this, signal, this, [this, scheduled, callback] {
      if (*scheduled) return;
      *scheduled = true;
      QMetaObject::invokeMethod(
          this,
          [this, scheduled, callback] {
            *scheduled = false;
            (this->*callback)();
          },
          Qt::QueuedConnection);
    });
  };
  watch(&MainWindow::favorites_only_changed, &MainWindow::search_edited);
  watch(&MainWindow::game_dir_filter_index_changed, &MainWindow::search_edited);
  watch(&MainWindow::source_filter_index_changed, &MainWindow::search_edited);
  watch(&MainWindow::sort_index_changed, &MainWindow::search_edited);
  watch(&MainWindow::tag_filter_text_changed, &MainWindow::search_edited);
  watch(&MainWindow::search_text_changed, &MainWindow::search_edited);
  watch(&MainWindow::selected_launcher_index_changed, &MainWindow::launcher_choice_changed);
  watch(&MainWindow::operation_backup_path_changed, &MainWindow::operation_options_changed);
  watch(&MainWindow::operation_conflict_policy_changed, &MainWindow::operation_options_changed);
  watch(&MainWindow::operation_new_name_changed, &MainWindow::operation_options_changed);
  watch(&MainWindow::operation_target_path_changed, &MainWindow::operation_options_changed);
  watch(&MainWindow::operation_version_scope_changed, &MainWindow::operation_options_changed);
  watch(&MainWindow::space_root_index_changed, &MainWindow::space_root_changed);
}

}  // namespace larkspan::ui
