// The window icon is the embedded 256-pixel emblem, the same bytes as the installed icon of that size.
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace larkspan::ui {
namespace {

TEST(WindowIcon, EmbeddedImageIsTheLargestInstalledIcon) {
  QFile embedded(QStringLiteral(":/icons/larkspan-256.png"));
  ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
  const QByteArray bytes = embedded.readAll();
  const std::string installed = testing::read_file(std::filesystem::path(LARKSPAN_SOURCE_DIR) /
                                                   "assets/icons/hicolor/256x256/apps/larkspan.png");
  EXPECT_EQ(bytes.toStdString(), installed);
  const QImage image = QImage::fromData(bytes, "PNG");
  EXPECT_EQ(image.size(), QSize(256, 256));
  EXPECT_TRUE(image.hasAlphaChannel());
}

}  // namespace
}  // namespace larkspan::ui
