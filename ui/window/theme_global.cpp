/*
 * Holds the light flag and signals only real changes, so two-way links settle.
 */
#include "window/theme_global.hpp"

namespace larkspan::ui {

ThemeGlobal::ThemeGlobal(QObject* parent) : QObject(parent) {}

void ThemeGlobal::set_light(bool light) {
  if (light_ == light) return;
  light_ = light;
  emit light_changed();
}

}  // namespace larkspan::ui
