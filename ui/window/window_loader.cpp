#include "window/window_loader.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlError>
#include <QQuickStyle>
#include <QUrl>

#include <cstdio>

#include "version/version.hpp"
#include "window/image_provider.hpp"
#include "window/theme_palette.hpp"
#include "window/window_singletons.hpp"

// Made by the build from the module's C++ types. Naming it keeps the module's registration in every
// program that loads the window: the linker would leave the unreferenced object file of a static
// library out.
void qml_register_types_Larkspan();

namespace larkspan::ui {

namespace {

constexpr char kMainQml[] = "qrc:/Larkspan/Main.qml";
constexpr char kWindowIcon[] = ":/icons/larkspan-256.png";

std::string describe(const QList<QQmlError>& errors) {
  QStringList lines;
  for (const QQmlError& error : errors) lines << error.toString();
  return lines.join(QStringLiteral("; ")).toStdString();
}

}  // namespace

LoadedWindow::LoadedWindow() = default;

LoadedWindow::~LoadedWindow() {
  // The engine (and the window it owns) goes first, then the translator leaves the application.
  engine.reset();
  if (translator) QCoreApplication::removeTranslator(translator.get());
  if (qt_chinese) QCoreApplication::removeTranslator(qt_chinese.get());
}

bool load_qt_chinese(QTranslator& translator) {
  return translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void apply_application_font() {
  QFont font;
  font.setFamilies({QStringLiteral("Microsoft YaHei UI"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(13);
  QGuiApplication::setFont(font);
}

Result<std::unique_ptr<LoadedWindow>> load_window(MainWindow& win, TextGlobal& text, ThemeGlobal& theme) {
  if (QGuiApplication::instance() == nullptr) return Error("界面工具包尚未初始化");
  void (*volatile keep_module)() = &qml_register_types_Larkspan;
  (void)keep_module;
  // Once per process: the style can no longer change after the first window has loaded.
  if (QQuickStyle::name() != QLatin1String("Basic")) QQuickStyle::setStyle(QStringLiteral("Basic"));
  apply_application_font();

  win.attach_globals(text, theme);
  auto loaded = std::make_unique<LoadedWindow>();
  // Qt's Chinese goes in first, so that the window's own translator is asked before it.
  loaded->qt_chinese = std::make_unique<QTranslator>();
  if (load_qt_chinese(*loaded->qt_chinese)) {
    const auto follow_language = [&text, qt_chinese = loaded->qt_chinese.get()] {
      if (text.english()) {
        QCoreApplication::removeTranslator(qt_chinese);
      } else {
        QCoreApplication::installTranslator(qt_chinese);
      }
    };
    follow_language();
    QObject::connect(&text, &TextGlobal::english_changed, loaded->qt_chinese.get(), follow_language);
  }
  loaded->translator = std::make_unique<WindowTranslator>(text);
  QCoreApplication::installTranslator(loaded->translator.get());
  loaded->engine = std::make_unique<QQmlApplicationEngine>();
  QQmlApplicationEngine& engine = *loaded->engine;

  // The engine owns its image providers.
  engine.addImageProvider(QLatin1String(kImageProviderId), std::make_unique<ImageProvider>(win.images()).release());
  provide_window_singletons(engine, win, text, theme);

  apply_theme_palette(theme.light());
  const std::string_view version = program_version();
  QCoreApplication::setApplicationVersion(QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size())));
  QObject::connect(&theme, &ThemeGlobal::light_changed, &engine, [&theme] { apply_theme_palette(theme.light()); });
  QObject::connect(&text, &TextGlobal::english_changed, &engine, [&engine] { engine.retranslate(); });
  QObject::connect(&text, &TextGlobal::translate_changed, &engine, [&engine] { engine.retranslate(); });

  QList<QQmlError> warnings;
  QObject::connect(&engine, &QQmlEngine::warnings, &engine,
                   [&warnings](const QList<QQmlError>& list) { warnings.append(list); });
  engine.load(QUrl(QString::fromLatin1(kMainQml)));
  QObject::disconnect(&engine, &QQmlEngine::warnings, &engine, nullptr);

  if (engine.rootObjects().isEmpty()) {
    return Error("无法加载窗口界面", Error(warnings.isEmpty() ? std::string(kMainQml) : describe(warnings)));
  }
  loaded->root = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (loaded->root == nullptr) return Error("无法加载窗口界面", Error("Main.qml 的根元素不是窗口"));

  if (QFile::exists(QString::fromLatin1(kWindowIcon))) {
    const QIcon icon(QString::fromLatin1(kWindowIcon));
    loaded->root->setIcon(icon);
    QGuiApplication::setWindowIcon(icon);
  }
  // Wayland compositors match the window to larkspan.desktop (and its icon) by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("larkspan"));
  return loaded;
}

std::unique_ptr<LoadedWindow> load_main_window(MainWindow& win, TextGlobal& text, ThemeGlobal& theme) {
  auto loaded = load_window(win, text, theme);
  if (!loaded.ok()) {
    std::fprintf(stderr, "%s\n", loaded.error().chain().c_str());
    return nullptr;
  }
  return std::move(loaded).value();
}

}  // namespace larkspan::ui
