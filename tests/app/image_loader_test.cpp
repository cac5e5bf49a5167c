// The image loader: every request answered with a picture of at most 96 by 96 pixels, or none.

#include <gtest/gtest.h>
#include <png.h>

#include <thread>

#include "app/image_loader.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::app {
namespace {

// Builds small PNGs and packs and sends them through decoding, scaling and the loader thread. The
// first three tests call decode_png and fit_preview directly; the last runs image_loader_thread on
// its own thread, feeds it through a channel and collects the answers in a vector. That vector is
// read only after the sender is released and the thread joined, so it needs no lock. The valid
// PNGs come from encode_png, which calls libpng twice, once without a buffer to learn a size and
// once to write, then trims the string to the bytes written.
std::string encode_png(uint32_t width, uint32_t height, uint8_t grey = 200) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  // PNG_FORMAT_GRAY is one byte per pixel without alpha, so width * height bytes are the whole
  // picture. The row stride of 0 passed below tells libpng that the rows follow each other without
  // gaps.
  std::vector<uint8_t> pixels(std::size_t{width} * height, grey);
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(ImageLoader, FitsEveryPictureInto96Pixels) {
  struct Case {
    uint32_t width, height, fitted_width, fitted_height;
  };
  // The longer side becomes 96 and the other follows in proportion: 200x100 gives 100 * 96 / 200 =
  // 48. Small pictures are enlarged too, and 1x1000 would come to 0.096 pixels wide, so the narrow
  // side is held at 1.
  for (const Case& c : std::vector<Case>{{16, 16, 96, 96}, {200, 100, 96, 48}, {1, 1000, 1, 96}, {1024, 1024, 96, 96}}) {
    std::optional<DecodedImage> decoded = decode_png(encode_png(c.width, c.height));
    ASSERT_TRUE(decoded) << c.width << "x" << c.height;
    const DecodedImage fitted = fit_preview(*decoded);
    EXPECT_EQ(fitted.width, c.fitted_width);
    EXPECT_EQ(fitted.height, c.fitted_height);
    ASSERT_EQ(fitted.rgba.size(), std::size_t{fitted.width} * fitted.height * 4);
    // Grey replicated into the colour channels, an absent alpha opaque, averages unchanged.
    EXPECT_EQ(fitted.rgba[0], 200);
    EXPECT_EQ(fitted.rgba[1], 200);
    EXPECT_EQ(fitted.rgba[2], 200);
    EXPECT_EQ(fitted.rgba[3], 255);
  }
}

TEST(ImageLoader, AreaAveragingWeighsPartlyCoveredPixels) {
  // 2x1 black/white scaled up to 96x48: each half keeps its colour.
  DecodedImage source{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}};
  const DecodedImage fitted = fit_preview(source);
  ASSERT_EQ(fitted.width, 96u);
  ASSERT_EQ(fitted.height, 48u);
  EXPECT_EQ(fitted.rgba[0], 0);
  // Pixel 95 is the last of the first row and each pixel takes four bytes.
  EXPECT_EQ(fitted.rgba[(95) * 4], 255);
  // 192x1 -> 96x1 averages pairs exactly.
  DecodedImage big{192, 1, {}};
  // Even columns are 0 and odd ones 100, so each output pixel covers one of each: (0 + 100) / 2 =
  // 50.
  for (int i = 0; i < 192; ++i) {
    const uint8_t v = i % 2 == 0 ? 0 : 100;
    big.rgba.insert(big.rgba.end(), {v, v, v, 255});
  }
  const DecodedImage halved = fit_preview(big);
  ASSERT_EQ(halved.width, 96u);
  EXPECT_EQ(halved.rgba[0], 50);
}

TEST(ImageLoader, RefusesOversizedTruncatedAndForeignBytes) {
  // One pixel wider than the 1024 that the first test decodes, with a small height, so the width
  // alone causes the refusal.
  EXPECT_FALSE(decode_png(encode_png(1025, 4)));
  const std::string good = encode_png(32, 32);
  EXPECT_FALSE(decode_png(good.substr(0, good.size() / 2)));
  EXPECT_FALSE(decode_png("\xFF\xD8\xFF\xE0 this is a JPEG stored as png"));
  EXPECT_FALSE(decode_png(""));
}

TEST(ImageLoader, IconFileFallsBackToTheArchiveIconAndAnswersEveryRequest) {
  testing::TempDir dir;
  const auto base = std::filesystem::canonical(dir.path());
  const auto small = dir.write("pack/pack.png", encode_png(16, 16));
  const auto big = dir.write("big/pack.png", std::string(2 * 1024 * 1024 + 1, 'x'));
  const auto jpeg = dir.write("jpeg/pack.png", "\xFF\xD8\xFF\xE0 not a png");
  testing::ZipWriter zip;
  zip.add("pack.mcmeta", R"({"pack":{"pack_format":15,"description":"d"}})");
  zip.add("pack.png", encode_png(200, 100));
  const auto archive = dir.write("pack.zip", zip.build());

  auto [sender, receiver] = platform::make_channel<ImageRequest>(kImageRequestCapacity);
  std::vector<ImageLoaded> answers;
  // The lambda owns the receiver and must be mutable to move it on; answers is borrowed and
  // outlives the joined thread.
  std::thread loader([receiver = std::move(receiver), &answers]() mutable {
    image_loader_thread(std::move(receiver), [&answers](ImageLoaded loaded) {
      answers.push_back(std::move(loaded));
      return true;
    });
  });
  using records::ItemKind;
  sender.send({"a", "k", base / "pack", small, ItemKind::ResourcePack});
  sender.send({"a", "k", base / "pack", small, ItemKind::ResourcePack});  // same key twice: both answered
  sender.send({"b", "k2", base / "big", big, ItemKind::ResourcePack});    // too large, folder without archive
  sender.send({"c", "k3", base / "jpeg", jpeg, ItemKind::ResourcePack});
  sender.send({"d", "k4", archive, std::nullopt, ItemKind::ResourcePack});
  sender.send({"e", "k5", archive, base / "missing.png", ItemKind::ResourcePack});
  // Gives up the sending side before the join, so that the loader can see the end of the requests
  // and return.
  sender.release();
  loader.join();

  // Answers come in the order of the requests, so each index below belongs to the send at the same
  // position.
  ASSERT_EQ(answers.size(), 6u);
  ASSERT_TRUE(answers[0].image && answers[1].image);
  EXPECT_EQ(answers[0].image->width, 96u);
  EXPECT_FALSE(answers[2].image);
  EXPECT_FALSE(answers[3].image);
  ASSERT_TRUE(answers[4].image);
  EXPECT_EQ(answers[4].image->height, 48u);
  ASSERT_TRUE(answers[5].image);
  EXPECT_EQ(answers[5].item_id, "e");
  EXPECT_EQ(answers[5].icon_key, "k5");
}

}  // namespace
}  // namespace larkspan::app
