#pragma once
// The colour theme flag that the window's colour bindings read; linked two ways with the window's
// light_theme.

#include <QObject>

namespace larkspan::ui {

class ThemeGlobal : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool light READ light WRITE set_light NOTIFY light_changed)

 public:
  explicit ThemeGlobal(QObject* parent = nullptr);

  bool light() const { return light_; }
  void set_light(bool light);

 signals:
  void light_changed();

 private:
  bool light_ = false;
};

}  // namespace larkspan::ui
