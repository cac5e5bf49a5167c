#include "window/window_translator.hpp"

namespace larkspan::ui {

WindowTranslator::WindowTranslator(const TextGlobal& text, QObject* parent) : QTranslator(parent), text_(text) {}

QString WindowTranslator::translate(const char* context, const char* source_text, const char* disambiguation,
                                    int n) const {
  if (!text_.english() || source_text == nullptr) return {};  // a null answer shows the source text
  QString english = text_.tr(QString::fromUtf8(source_text));
  return english.isEmpty() ? QString() : english;
}

}  // namespace larkspan::ui
