// What the ready-made controls look like, read from the rendered window in both themes: a disabled
// button, check box or selector shows its label in the theme's disabled colour wherever it stands
// (pages, bars, the detail panel and the dialogs), an enabled one in the text colour, and the entry a
// drop-down list highlights stays readable.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "ui/support/window_harness.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

double distance(const QColor& a, const QColor& b) {
  return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// The colour that fills most of the rectangle.
QColor most_common(const QImage& shot, const QRect& rect) {
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) ++counts[shot.pixel(x, y)];
  }
  QRgb best = 0;
  int most = -1;
  for (const auto& [rgb, count] : counts) {
    if (count > most) best = rgb, most = count;
  }
  return QColor(best);
}

// The colour of the text drawn on a rectangle: of the pixels, the one farthest from the background
// (the inside of a glyph's stroke, where no edge blends it with the background).
struct Label {
  QColor background;
  QColor text;
};

Label label_in(const QImage& shot, const QRectF& area) {
  const QRect rect = area.toAlignedRect().intersected(shot.rect());
  Label label{most_common(shot, rect), QColor()};
  double farthest = -1;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor colour = shot.pixelColor(x, y);
      if (distance(colour, label.background) > farthest) {
        farthest = distance(colour, label.background);
        label.text = colour;
      }
    }
  }
  return label;
}

// The contrast ratio of two colours as the accessibility guidelines define it, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct ThemeColours {
  bool light;
  QColor text, disabled;
};
const ThemeColours kThemes[] = {{false, QColor("#E4E8EE"), QColor("#8591A2")},
                                {true, QColor("#1B2733"), QColor("#7A8797")}};

// Where the control draws its label: the content item (a button's text, a check box's label beside
// its box, a selector's shown entry without its arrows).
QRectF label_area(QQuickItem* control) {
  auto* content = control->property("contentItem").value<QQuickItem*>();
  return WindowHarness::scene_rect(content != nullptr ? content : control);
}

struct Control {
  const char* name;
  const char* region;  // the dialog or page host it lies in, or nullptr for the frame
  bool enabled;
  std::function<void(ui::MainWindow&)> set_up;
};

// Every kind of control that can be disabled, in every place that disables one, with an enabled
// control beside it for comparison.
const Control kControls[] = {
    {"cancelButton", nullptr, false, [](ui::MainWindow&) {}},
    {"refreshButton", nullptr, true, [](ui::MainWindow&) {}},
    {"refreshButton", nullptr, false, [](ui::MainWindow& w) { w.set_busy(true); }},
    {"cancelButton", nullptr, true, [](ui::MainWindow& w) { w.set_busy(true); }},
    {"previewOperationButton", nullptr, false, [](ui::MainWindow&) {}},
    {"previewOperationButton", nullptr, true, [](ui::MainWindow& w) { w.set_checked_count(1); }},
    {"checkAllButton", nullptr, false, [](ui::MainWindow& w) { w.set_busy(true); }},
    {"clearChecksButton", nullptr, true, [](ui::MainWindow& w) { w.set_busy(true); }},
    {"FindDuplicatesButton", nullptr, false,
     [](ui::MainWindow& w) {
       w.set_current_page(ui::Page::Duplicates);
       w.set_busy(true);
     }},
    {"backup_button", nullptr, false,
     [](ui::MainWindow& w) {
       w.set_target_item_id(QStringLiteral("world:/w"));
       w.set_busy(true);
     }},
    {"copy_target_button", nullptr, false, [](ui::MainWindow& w) { w.set_target_item_id(QStringLiteral("world:/w")); }},
    {"bind_button", nullptr, true, [](ui::MainWindow& w) { w.set_target_item_id(QStringLiteral("world:/w")); }},
    {"addRootButton", nullptr, false,
     [](ui::MainWindow& w) {
       w.set_current_page(ui::Page::Settings);
       w.set_busy(true);
     }},
    {"addCustomButton", nullptr, false,
     [](ui::MainWindow& w) {
       w.set_current_page(ui::Page::Settings);
       w.set_busy(true);
     }},
    {"addLauncherButton", nullptr, true,
     [](ui::MainWindow& w) {
       w.set_current_page(ui::Page::Settings);
       w.set_busy(true);
     }},
    {"revealButton", nullptr, false, [](ui::MainWindow& w) { w.set_current_page(ui::Page::Storage); }},
    {"duplicatesButton", nullptr, false,
     [](ui::MainWindow& w) {
       w.set_current_page(ui::Page::Storage);
       w.set_busy(true);
     }},
    {"confirmButton", "OperationDialog", false,
     [](ui::MainWindow& w) {
       w.set_operation_action(ui::OperationAction::Copy);
       w.set_operation_dialog_open(true);
     }},
    {"previewButton", "OperationDialog", true,
     [](ui::MainWindow& w) {
       w.set_operation_action(ui::OperationAction::Copy);
       w.set_operation_dialog_open(true);
     }},
    {"reviewCheckBox", "OperationDialog", false,
     [](ui::MainWindow& w) {
       w.set_operation_action(ui::OperationAction::Copy);
       w.set_operation_dialog_open(true);
     }},
    {"conflictSelector", "OperationDialog", false,
     [](ui::MainWindow& w) {
       w.set_operation_action(ui::OperationAction::Copy);
       w.set_operation_dialog_open(true);
       w.set_busy(true);
     }},
    {"conflictSelector", "OperationDialog", true,
     [](ui::MainWindow& w) {
       w.set_operation_action(ui::OperationAction::Copy);
       w.set_operation_dialog_open(true);
     }},
    {"detectScriptButton", "LaunchBindingDialog", false,
     [](ui::MainWindow& w) {
       w.set_binding_dialog_open(true);
       w.set_busy(true);
     }},
    {"saveBindingButton", "LaunchBindingDialog", true,
     [](ui::MainWindow& w) {
       w.set_binding_dialog_open(true);
       w.set_busy(true);
     }},
};

QQuickItem* find_control(WindowHarness& h, const Control& c) {
  if (c.region != nullptr) return find_item(h.region_item(c.region), c.name);
  QQuickItem* item = h.item(c.name);
  // A control built by a host (the duplicate button of the filter bar) is the host's item.
  if (item != nullptr && item->property("item").isValid()) {
    if (auto* loaded = item->property("item").value<QQuickItem*>()) return loaded;
  }
  return item;
}

TEST(ControlsLook, DisabledControlsShowTheDisabledColourInBothThemesEverywhere) {
  for (const ThemeColours& theme : kThemes) {
    for (const Control& c : kControls) {
      SCOPED_TRACE(std::string(theme.light ? "light " : "dark ") + c.name + (c.enabled ? " enabled" : " disabled"));
      WindowHarness h;
      ASSERT_TRUE(h.loaded());
      h.resize(1260, 1300);  // tall enough for the whole detail panel
      h.win().set_light_theme(theme.light);
      c.set_up(h.win());
      h.settle();
      QQuickItem* control = find_control(h, c);
      ASSERT_NE(control, nullptr);
      ASSERT_EQ(control->isEnabled(), c.enabled);
      const Label label = label_in(h.render(), label_area(control));
      const QColor& expected = c.enabled ? theme.text : theme.disabled;
      const QColor& other = c.enabled ? theme.disabled : theme.text;
      EXPECT_LT(distance(label.text, expected), 40)
          << label.text.name().toStdString() << " on " << label.background.name().toStdString();
      EXPECT_LT(distance(label.text, expected), distance(label.text, other)) << label.text.name().toStdString();
    }
  }
}

// Opens a selector's drop-down list from the keyboard and moves its highlight to a neighbour of the
// entry shown.
QQuickItem* open_and_highlight_another(WindowHarness& h, QQuickItem* selector) {
  selector->forceActiveFocus();
  h.key(Qt::Key_Space);
  auto* popup = selector->property("popup").value<QObject*>();
  EXPECT_TRUE(popup != nullptr && popup->property("visible").toBool());
  if (popup == nullptr) return nullptr;
  const int shown = selector->property("currentIndex").toInt();
  const int highlighted = shown == 0 ? 1 : shown - 1;
  h.key(shown == 0 ? Qt::Key_Down : Qt::Key_Up);
  EXPECT_EQ(selector->property("highlightedIndex").toInt(), highlighted);
  auto* list = popup->property("contentItem").value<QQuickItem*>();
  QQuickItem* entry = nullptr;
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, highlighted));
  return entry;
}

TEST(ControlsLook, TheHighlightedEntryOfADropDownListIsReadableInBothThemes) {
  const struct {
    const char* selector;
    int page;
  } selectors[] = {{"batchAction", 2}, {"themeSelector", 8}, {"languageSelector", 8}};
  for (const ThemeColours& theme : kThemes) {
    for (const auto& s : selectors) {
      SCOPED_TRACE(std::string(theme.light ? "light " : "dark ") + s.selector);
      WindowHarness h;
      ASSERT_TRUE(h.loaded());
      h.win().set_light_theme(theme.light);
      h.win().set_current_page(s.page);
      h.settle();
      QQuickItem* selector = h.item(s.selector);
      ASSERT_NE(selector, nullptr);
      QQuickItem* entry = open_and_highlight_another(h, selector);
      ASSERT_NE(entry, nullptr);
      h.save_screenshot(std::string("dropdown-") + s.selector + (theme.light ? "-light" : "-dark"));
      // Inside the list's frame line.
      const Label label = label_in(h.render(), WindowHarness::scene_rect(entry).adjusted(3, 3, -3, -3));
      EXPECT_GE(contrast(label.text, label.background), 4.5)
          << label.text.name().toStdString() << " on " << label.background.name().toStdString();
      h.key(Qt::Key_Escape);
    }
  }
}

}  // namespace
}  // namespace larkspan::testing
