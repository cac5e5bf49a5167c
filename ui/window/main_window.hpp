#pragma once
// The window object that QML shows and the application shell drives: every property of the window
// (declared once in window_properties.def), every callback QML raises (window_callbacks.def), the
// change watches and the close request. Interface thread only.

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "window/image_store.hpp"
#include "window/text_global.hpp"
#include "window/theme_global.hpp"
#include "window/window_callbacks.def"
#include "window/window_properties.def"

// Property declarations.
#define LK_DECLARE_VALUE(Type, name, initial) Q_PROPERTY(Type name READ name WRITE set_##name NOTIFY name##_changed)
#define LK_DECLARE_BOUND_TEXT(name, key) Q_PROPERTY(QString name READ name WRITE set_##name NOTIFY name##_changed)
#define LK_DECLARE_MODEL(name) Q_PROPERTY(QAbstractItemModel* name READ name NOTIFY name##_changed)

// Getters and setters. A setter notifies only when the value really changes. A bound text shows its
// translated key until it is first set. A model setter takes the model over (the previous one is
// released later); given none it installs an empty one.
#define LK_ACCESS_VALUE(Type, name, initial)   \
  const Type& name() const { return name##_; } \
  void set_##name(const Type& value) {         \
    if (name##_ == value) return;              \
    name##_ = value;                           \
    emit name##_changed();                     \
  }
#define LK_ACCESS_BOUND_TEXT(name, key)                                                          \
  QString name() const { return name##_set_ ? name##_ : text_global().tr(QStringLiteral(key)); } \
  void set_##name(const QString& value) {                                                        \
    set_bound_text(name##_, name##_set_, value, &MainWindow::name, &MainWindow::name##_changed); \
  }
#define LK_ACCESS_MODEL(name)                                              \
  QAbstractItemModel* name() const { return name##_; }                     \
  void set_##name(std::unique_ptr<QAbstractItemModel> model) {             \
    replace_model(name##_, std::move(model), &MainWindow::name##_changed); \
  }

// Change signals.
#define LK_SIGNAL_VALUE(Type, name, initial) void name##_changed();
#define LK_SIGNAL_BOUND_TEXT(name, key) void name##_changed();
#define LK_SIGNAL_MODEL(name) void name##_changed();

// Stored values.
#define LK_FIELD_VALUE(Type, name, initial) Type name##_ = initial;
#define LK_FIELD_BOUND_TEXT(name, key) \
  QString name##_;                     \
  bool name##_set_ = false;
#define LK_FIELD_MODEL(name) QAbstractItemModel* name##_ = nullptr;

// Callbacks: QML calls the method; the handler installed with on_<name> runs, or nothing happens.
#define LK_INVOKABLE_CALLBACK(name, params, args, types) \
  Q_INVOKABLE void name params {                         \
    if (name##_handler_) name##_handler_ args;           \
  }                                                      \
  void on_##name(std::function<void types> handler) { name##_handler_ = std::move(handler); }
#define LK_FIELD_CALLBACK(name, params, args, types) std::function<void types> name##_handler_;

namespace larkspan::ui {

class MainWindow : public QObject {
  Q_OBJECT
  LARKSPAN_WINDOW_PROPERTIES(LK_DECLARE_VALUE, LK_DECLARE_BOUND_TEXT, LK_DECLARE_MODEL)

 public:
  // A window with globals of its own, until attach_globals gives it the shared ones.
  explicit MainWindow(QObject* parent = nullptr);
  MainWindow(TextGlobal& text, ThemeGlobal& theme, QObject* parent = nullptr);
  ~MainWindow() override;

  // Links the window to the text and theme globals QML sees; light_theme keeps the window's value.
  void attach_globals(TextGlobal& text, ThemeGlobal& theme);
  TextGlobal& text_global() const { return text_ ? *text_ : *own_text_; }
  ThemeGlobal& theme_global() const { return theme_ ? *theme_ : *own_theme_; }
  // The images behind the window's image URLs.
  const std::shared_ptr<ImageStore>& images() const { return images_; }

  LARKSPAN_WINDOW_PROPERTIES(LK_ACCESS_VALUE, LK_ACCESS_BOUND_TEXT, LK_ACCESS_MODEL)
  LARKSPAN_WINDOW_CALLBACKS(LK_INVOKABLE_CALLBACK)

  // The window asks to close: true keeps it shown. Without a handler it closes.
  Q_INVOKABLE bool close_requested();
  void on_close_requested(std::function<bool()> handler) { close_requested_handler_ = std::move(handler); }

  // Gives the search field the keyboard focus.
  void focus_text_input() { emit focus_search_requested(); }

 signals:
  LARKSPAN_WINDOW_PROPERTIES(LK_SIGNAL_VALUE, LK_SIGNAL_BOUND_TEXT, LK_SIGNAL_MODEL)
  void focus_search_requested();
  // The shell has decided to close the window.
  void close_now();

 private:
  void set_bound_text(QString& stored, bool& set, const QString& value, QString (MainWindow::*shown)() const,
                      void (MainWindow::*changed)());
  void replace_model(QAbstractItemModel*& stored, std::unique_ptr<QAbstractItemModel> model,
                     void (MainWindow::*changed)());
  void announce_unset_bound_texts();
  void install_change_watches();

  std::unique_ptr<TextGlobal> own_text_ = std::make_unique<TextGlobal>();
  std::unique_ptr<ThemeGlobal> own_theme_ = std::make_unique<ThemeGlobal>();
  QPointer<TextGlobal> text_;
  QPointer<ThemeGlobal> theme_;
  QList<QMetaObject::Connection> global_links_;
  std::shared_ptr<ImageStore> images_ = std::make_shared<ImageStore>();

  LARKSPAN_WINDOW_PROPERTIES(LK_FIELD_VALUE, LK_FIELD_BOUND_TEXT, LK_FIELD_MODEL)
  LARKSPAN_WINDOW_CALLBACKS(LK_FIELD_CALLBACK)
  std::function<bool()> close_requested_handler_;
};

}  // namespace larkspan::ui
