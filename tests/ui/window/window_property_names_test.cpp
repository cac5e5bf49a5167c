// The window properties that QML controls name by a string (a selector linked to an index, a path
// field linked to a text): every name is a property of the window with the type the control reads
// and writes, so that a misspelt name fails here rather than showing a dead control.

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "window/main_window.hpp"

namespace larkspan::ui {
namespace {

struct NamedProperty {
  QString file;
  int line = 0;
  QString name;
  QMetaType::Type type = QMetaType::UnknownType;
};

QString qml_folder() { return QStringLiteral(LARKSPAN_SOURCE_DIR "/ui/qml"); }

// The element a line stands in: the nearest element opened above it and not closed again.
QString element_at(const QStringList& lines, int line, const QString& file_type) {
  static const QRegularExpression opening(QStringLiteral("^\\s*([A-Z]\\w*)\\s*\\{"));
  qsizetype depth = 0;  // blocks closed between that line and this one
  for (int i = line - 1; i >= 0; --i) {
    depth += lines[i].count('}') - lines[i].count('{');
    if (depth >= 0) continue;
    const auto match = opening.match(lines[i]);
    if (match.hasMatch()) return match.captured(1);
    depth = 0;  // a block that is no element (a handler, a list): the element is further up
  }
  return file_type;
}

// What each string-named property must be, by the control that names it.
QMetaType::Type type_for(const QString& element) {
  static const std::map<QString, QMetaType::Type> types{{QStringLiteral("LinkedComboBox"), QMetaType::Int},
                                                        {QStringLiteral("PathFieldRow"), QMetaType::QString},
                                                        {QStringLiteral("FolderRow"), QMetaType::QString},
                                                        {QStringLiteral("TargetRow"), QMetaType::QString},
                                                        {QStringLiteral("RestoreSourceRow"), QMetaType::QString}};
  const auto found = types.find(element);
  return found == types.end() ? QMetaType::UnknownType : found->second;
}

std::vector<NamedProperty> named_properties(std::vector<std::string>& faults) {
  std::vector<NamedProperty> named;
  static const QRegularExpression window_property(QStringLiteral("\\bwindowProperty\\s*:\\s*(.*)$"));
  static const QRegularExpression literal(QStringLiteral("^\"(\\w+)\"\\s*$"));
  // The binding dialog's three selectors come from a list of records naming their property and options.
  static const QRegularExpression record(
      QStringLiteral("\\bproperty\\s*:\\s*\"(\\w+)\"\\s*,\\s*options\\s*:\\s*\"(\\w+)\""));
  const QDir folder(qml_folder());
  for (const QString& entry : folder.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
    QFile file(folder.filePath(entry));
    if (!file.open(QIODevice::ReadOnly)) {
      faults.push_back("cannot read " + entry.toStdString());
      continue;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    const QString file_type = entry.chopped(4);
    for (int i = 0; i < lines.size(); ++i) {
      const QString where = entry + ":" + QString::number(i + 1);
      for (auto it = record.globalMatch(lines[i]); it.hasNext();) {
        const auto match = it.next();
        named.push_back({entry, i + 1, match.captured(1), QMetaType::Int});
        named.push_back({entry, i + 1, match.captured(2), QMetaType::QStringList});
      }
      const auto match = window_property.match(lines[i]);
      if (!match.hasMatch() || lines[i].contains(QStringLiteral("property string windowProperty"))) continue;
      const QString value = match.captured(1).trimmed();
      if (value == QStringLiteral("modelData.property")) continue;  // the records above
      const auto name = literal.match(value);
      if (!name.hasMatch()) {
        faults.push_back(where.toStdString() + ": windowProperty is not a plain name: " + value.toStdString());
        continue;
      }
      const QString element = element_at(lines, i, file_type);
      const QMetaType::Type type = type_for(element);
      if (type == QMetaType::UnknownType) {
        faults.push_back(where.toStdString() + ": windowProperty on an unknown control " + element.toStdString());
        continue;
      }
      named.push_back({entry, i + 1, name.captured(1), type});
    }
  }
  return named;
}

TEST(WindowPropertyNames, EveryNameAControlLinksToIsAWindowPropertyOfItsType) {
  std::vector<std::string> faults;
  const std::vector<NamedProperty> named = named_properties(faults);
  EXPECT_GE(named.size(), 20u) << "the controls were found";
  const QMetaObject& window = MainWindow::staticMetaObject;
  for (const NamedProperty& property : named) {
    const std::string where = property.file.toStdString() + ":" + std::to_string(property.line) + " \"" +
                              property.name.toStdString() + "\"";
    const int index = window.indexOfProperty(property.name.toUtf8().constData());
    if (index < 0) {
      faults.push_back(where + " is no window property");
      continue;
    }
    const QMetaProperty meta = window.property(index);
    if (meta.metaType().id() != property.type) {
      faults.push_back(where + " is a " + meta.metaType().name() + ", the control needs a " +
                       QMetaType(property.type).name());
    }
    if (property.type != QMetaType::QStringList && !meta.isWritable()) faults.push_back(where + " cannot be written");
  }
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// Only the linking controls read the window by a name held in a string.
TEST(WindowPropertyNames, OnlyTheLinkingControlsIndexTheWindowByAString) {
  const QStringList allowed{QStringLiteral("LinkedComboBox.qml"), QStringLiteral("PathFieldRow.qml"),
                            QStringLiteral("FolderRow.qml"), QStringLiteral("LaunchBindingDialog.qml")};
  const QDir folder(qml_folder());
  std::vector<std::string> found;
  for (const QString& entry : folder.entryList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name)) {
    QFile file(folder.filePath(entry));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
    if (QString::fromUtf8(file.readAll()).contains(QStringLiteral("MainWindow[")) && !allowed.contains(entry)) {
      found.push_back(entry.toStdString());
    }
  }
  EXPECT_EQ(found, std::vector<std::string>{});
}

}  // namespace
}  // namespace larkspan::ui
