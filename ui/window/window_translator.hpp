#pragma once
// Translates the QML texts (written as qsTr("中文键")) through the text global: unchanged in Chinese,
// the program's English table in English.

#include <QTranslator>

#include "window/text_global.hpp"

namespace larkspan::ui {

class WindowTranslator : public QTranslator {
 public:
  explicit WindowTranslator(const TextGlobal& text, QObject* parent = nullptr);

  QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                    int n = -1) const override;
  // Holds no loaded file, yet must not count as empty, or the application would skip it.
  bool isEmpty() const override { return false; }

 private:
  const TextGlobal& text_;
};

}  // namespace larkspan::ui
