/*
 * Checks the conversion of raw RGBA bytes into a QImage: pixels keep their values and places, the
 * image does not depend on the source buffer, and sizes that do not match the bytes give a null
 * image.
 */
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "shell/shown_image.hpp"

namespace larkspan::ui::shell {
namespace {

TEST(ShownImage, KeepsEveryPixelAndOwnsItsBytes) {
  app::ImageData data;
  data.width = 2;
  data.height = 2;
  data.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
  const QImage image = shown_image(data);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0, 255));
  EXPECT_EQ(image.pixelColor(1, 0), QColor(0, 255, 0, 128));
  EXPECT_EQ(image.pixelColor(0, 1), QColor(0, 0, 255, 0));
  EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 20, 30, 40));
  // The event that carried the bytes goes away once shown: the image must not point into them.
  data.rgba.assign(data.rgba.size(), 0);
  // The bytes were zeroed before being released, so an image still sharing them would already read
  // as zeros.
  data.rgba.clear();
  data.rgba.shrink_to_fit();
  EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 20, 30, 40));
}

// Four bytes per pixel are needed: 4 by 4 takes 64, not 60, and 1 by 1 takes 4, not 8. In the last
// two cases zero bytes do match the size, but an empty side must still give no image.
TEST(ShownImage, BytesThatDoNotFitTheSizeGiveNoImage) {
  struct Case {
    const char* name;
    uint32_t width;
    uint32_t height;
    std::size_t bytes;
  };
  for (const Case& c :
       {Case{"too few", 4, 4, 60}, Case{"too many", 1, 1, 8}, Case{"no width", 0, 3, 0}, Case{"no height", 3, 0, 0}}) {
    app::ImageData data;
    data.width = c.width;
    data.height = c.height;
    data.rgba.assign(c.bytes, 200);
    EXPECT_TRUE(shown_image(data).isNull()) << c.name;
  }
}

}  // namespace
}  // namespace larkspan::ui::shell
