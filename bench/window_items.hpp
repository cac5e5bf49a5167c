#pragma once
// Small helpers of the in-process window benchmarks: an item by its object name, elapsed time.

#include <QQuickItem>

#include <chrono>

namespace window_items {

inline QQuickItem* find_named(QQuickItem* root, const char* name) {
  if (root == nullptr) return nullptr;
  if (root->objectName() == QLatin1String(name)) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_named(child, name)) return found;
  }
  return nullptr;
}

// The first item of that name that is shown, or nothing.
inline QQuickItem* find_shown(QQuickItem* root, const char* name) {
  if (root == nullptr || !root->isVisible()) return nullptr;
  if (root->objectName() == QLatin1String(name)) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_shown(child, name)) return found;
  }
  return nullptr;
}

inline double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace window_items
