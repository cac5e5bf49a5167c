#pragma once
// Collects the warnings QML prints (binding loops, type errors) while an instance lives, so a test
// can show that building or updating a component leaves none. One instance at a time.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace larkspan::testing {

class QmlWarnings {
 public:
  QmlWarnings() : previous_(qInstallMessageHandler(&QmlWarnings::collect)) { collected().clear(); }
  ~QmlWarnings() { qInstallMessageHandler(previous_); }
  QmlWarnings(const QmlWarnings&) = delete;
  QmlWarnings& operator=(const QmlWarnings&) = delete;

  // The warnings so far whose text holds `part`.
  QStringList containing(const QString& part) const { return collected().filter(part); }

 private:
  static QStringList& collected() {
    static QStringList messages;
    return messages;
  }
  static void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) collected().append(message);
  }

  QtMessageHandler previous_;
};

}  // namespace larkspan::testing
