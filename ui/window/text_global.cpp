#include "window/text_global.hpp"

namespace larkspan::ui {

TextGlobal::TextGlobal(QObject* parent) : QObject(parent) {}

void TextGlobal::set_english(bool english) {
  if (english_ == english) return;
  english_ = english;
  emit english_changed();
}

void TextGlobal::on_translate(Translate handler) {
  translate_ = std::move(handler);
  emit translate_changed();
}

QString TextGlobal::tr(const QString& text) const {
  if (!english_) return text;
  return translate_ ? translate_(text) : QString();
}

}  // namespace larkspan::ui
