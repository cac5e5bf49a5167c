/*
 * Builds a complete light or dark palette from a small table of colours and can set it on the
 * whole application. Several roles share one table entry, so changing an entry moves them
 * together: base also colours tooltips, and text also colours button labels.
 */
#include "window/theme_palette.hpp"

#include <QColor>
#include <QGuiApplication>

namespace larkspan::ui {

QPalette theme_palette(bool light) {
  struct Scheme {
    const char* window;
    const char* base;
    const char* alternate;
    const char* text;
    const char* button;
    const char* placeholder;
    const char* mid;
    const char* light;
    const char* dark;
  };
  // The values fill Scheme by position, so their order must match the order of its fields.
  const Scheme scheme = light ? Scheme{"#F1F4F8", "#FFFFFF", "#E4EAF2", "#1B2733", "#E4EAF2",
                                       "#7A8797", "#B9C3CF", "#FFFFFF", "#8E9BAA"}
                              : Scheme{"#10141B", "#181F2A", "#1D2532", "#E4E8EE", "#232C3A",
                                       "#8591A2", "#3A4656", "#3A4858", "#5A6779"};
  QPalette palette;
  const QColor text(scheme.text);
  // Without a colour group, setColor() writes the active, inactive and disabled groups alike.
  palette.setColor(QPalette::Window, QColor(scheme.window));
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, QColor(scheme.base));
  palette.setColor(QPalette::AlternateBase, QColor(scheme.alternate));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, QColor(scheme.button));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::PlaceholderText, QColor(scheme.placeholder));
  palette.setColor(QPalette::Mid, QColor(scheme.mid));
  palette.setColor(QPalette::Light, QColor(scheme.light));
  palette.setColor(QPalette::Dark, QColor(scheme.dark));
  // This white, the highlight and its text are the same in both schemes.
  palette.setColor(QPalette::BrightText, QColor("#FFFFFF"));
  palette.setColor(QPalette::Highlight, QColor("#2F8F6A"));
  palette.setColor(QPalette::HighlightedText, QColor("#FFFFFF"));
  palette.setColor(QPalette::ToolTipBase, QColor(scheme.base));
  palette.setColor(QPalette::ToolTipText, text);
  const QColor disabled_text = QColor(scheme.placeholder);
  // Must follow the calls above, which also write the disabled group and would overwrite this
  // dimmer text.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled_text);
  }
  return palette;
}

void apply_theme_palette(bool light) { QGuiApplication::setPalette(theme_palette(light)); }

}  // namespace larkspan::ui
