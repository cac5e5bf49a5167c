/*
 * Answers Qt's translation lookups from the text global, using the source text alone.
 */
#include "window/window_translator.hpp"

namespace larkspan::ui {

WindowTranslator::WindowTranslator(const TextGlobal& text, QObject* parent) : QTranslator(parent), text_(text) {}

QString WindowTranslator::translate(const char* context, const char* source_text, const char* disambiguation,
                                    int n) const {
  if (source_text == nullptr) return {};  // a null answer shows the source text
  const QString source = QString::fromUtf8(source_text);
  QString shown = text_.tr(source);
  // An empty or unchanged text becomes null, so Qt goes on to the translators installed earlier.
  return shown.isEmpty() || shown == source ? QString() : shown;
}

}  // namespace larkspan::ui
