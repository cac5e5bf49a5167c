/*
 * Keeps the language flag and picks the source of each shown text: i18n directly for Chinese, a
 * replaceable handler for English.
 */
#include "window/text_global.hpp"

#include "i18n/i18n.hpp"

namespace larkspan::ui {

QString english_from_table(const QString& text) {
  const std::string english = i18n::translate(text.toStdString(), true);
  return QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size()));
}

TextGlobal::TextGlobal(QObject* parent) : QObject(parent), translate_(english_from_table) {}

void TextGlobal::set_english(bool english) {
  if (english_ == english) return;
  english_ = english;
  emit english_changed();
}

void TextGlobal::on_translate(Translate handler) {
  translate_ = std::move(handler);
  // Sent on every install, since std::function objects cannot be compared for equality.
  emit translate_changed();
}

QString TextGlobal::tr(const QString& text) const {
  if (!english_) return QString::fromStdString(i18n::translate(text.toStdString(), false));
  // An empty handler is accepted and yields an empty string here.
  return translate_ ? translate_(text) : QString();
}

}  // namespace larkspan::ui
