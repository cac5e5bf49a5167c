#pragma once
// The interface language of the window and the step that translates the window's own texts. QML
// texts go through the installed QTranslator (which asks this object); C++ code that shows a fixed
// text of the window asks tr().

#include <QObject>
#include <QString>

#include <functional>

namespace larkspan::ui {

class TextGlobal : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool english READ english WRITE set_english NOTIFY english_changed)

 public:
  using Translate = std::function<QString(const QString&)>;

  explicit TextGlobal(QObject* parent = nullptr);

  bool english() const { return english_; }
  void set_english(bool english);

  // Installs the handler that turns a Chinese text into English (the program's English table until
  // another is installed); announced by translate_changed.
  void on_translate(Translate handler);

  // The text to show: in Chinese `text` itself (or the Linux fact where it states a Windows one); in
  // English the handler's answer (empty without one).
  QString tr(const QString& text) const;

 signals:
  void english_changed();
  void translate_changed();

 private:
  bool english_ = false;
  Translate translate_;
};

// The program's English table: the exact key, else its templates, else line by line, else unchanged.
QString english_from_table(const QString& text);

}  // namespace larkspan::ui
