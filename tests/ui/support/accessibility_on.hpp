#pragma once
// Switches Qt's accessibility on for a test, as an assistive-technology bridge does on a desktop.
//
// The offscreen platform has no bridge, so nothing ever turns accessibility on there, and the Quick
// controls fill in their names (a button's text) only while it is on. The platform keeps the switch in
// its generic accessibility object, whose class is one of Qt's private ones and has no installed
// header: the two members used are declared here, with the names the library exports (Qt 6).

#include <QAccessible>
#include <QGuiApplication>

class QPlatformAccessibility {
 public:
  void setActive(bool active);
};

class QPlatformIntegration {
 public:
  // Declared without `virtual`: the call goes to the generic object, which the offscreen platform
  // does not replace.
  QPlatformAccessibility* accessibility() const;
};

class QGuiApplicationPrivate {
 public:
  static QPlatformIntegration* platform_integration;
};

namespace larkspan::testing {

class AccessibilityOn {
 public:
  AccessibilityOn() { set(true); }
  ~AccessibilityOn() { set(false); }
  AccessibilityOn(const AccessibilityOn&) = delete;
  AccessibilityOn& operator=(const AccessibilityOn&) = delete;

 private:
  static void set(bool active) {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platform_integration;
    if (platform == nullptr) return;
    if (QPlatformAccessibility* accessibility = platform->accessibility()) accessibility->setActive(active);
  }
};

}  // namespace larkspan::testing
