/*
 * Hands QML singletons that already exist on the C++ side. provide_window_singletons() hangs a
 * holder of three pointers on the engine, and each create() later finds that holder through the
 * engine it is given. Without a holder, or once the object is gone, create() returns null.
 */
#include "window/window_singletons.hpp"

#include <QPointer>

#include <memory>

namespace larkspan::ui {

namespace {

// Kept as a child of the engine, so each engine finds its own objects.
class SingletonSource : public QObject {
 public:
  SingletonSource(QQmlEngine& engine, MainWindow& win, TextGlobal& text, ThemeGlobal& theme)
      : QObject(&engine), win(&win), text(&text), theme(&theme) {
    // The class has no Q_OBJECT, so source_of() tells it from the engine's other children by this
    // name alone; both literals must match.
    setObjectName(QStringLiteral("larkspanWindowSingletons"));
  }
  // A QPointer turns null when its object is destroyed, so the holder keeps nothing alive and
  // never hands out a dangling pointer.
  QPointer<MainWindow> win;
  QPointer<TextGlobal> text;
  QPointer<ThemeGlobal> theme;
};

SingletonSource* source_of(QQmlEngine* engine) {
  if (engine == nullptr) return nullptr;
  return engine->findChild<SingletonSource*>(QStringLiteral("larkspanWindowSingletons"), Qt::FindDirectChildrenOnly);
}

// The object stays the shell's: QML must never delete it.
template <class T>
T* owned_by_cpp(T* object) {
  // Ownership is set on each create(), before the engine receives the object.
  if (object != nullptr) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}

}  // namespace

void provide_window_singletons(QQmlEngine& engine, MainWindow& win, TextGlobal& text, ThemeGlobal& theme) {
  (void)std::make_unique<SingletonSource>(engine, win, text, theme).release();  // owned by the engine
}

MainWindow* MainWindowSingleton::create(QQmlEngine* engine, QJSEngine*) {
  SingletonSource* source = source_of(engine);
  return owned_by_cpp(source != nullptr ? source->win.data() : nullptr);
}

TextGlobal* TextGlobalSingleton::create(QQmlEngine* engine, QJSEngine*) {
  SingletonSource* source = source_of(engine);
  return owned_by_cpp(source != nullptr ? source->text.data() : nullptr);
}

ThemeGlobal* ThemeGlobalSingleton::create(QQmlEngine* engine, QJSEngine*) {
  SingletonSource* source = source_of(engine);
  return owned_by_cpp(source != nullptr ? source->theme.data() : nullptr);
}

}  // namespace larkspan::ui
