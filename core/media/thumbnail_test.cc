/*
 * Checks the thumbnail path from encoded bytes to finished JPEG on images generated in memory.
 * Some tests call make_thumbnail and look only at sizes and the encoded result; others stop at
 * render_thumbnail_pixels, where the refusal reason and the raw RGB values can still be seen.
 * Scaling is compared with a reference resampler written out here, which runs one axis at a time
 * with a transpose in between.
 */
#include "core/media/thumbnail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "core/media/image_format.h"
#include "core/testing/test_images.h"

namespace mor {
namespace {

using testing::encode_image;
using testing::header_only_png;
using testing::jpeg_shape;

std::string flat(int w, int h, const char* saver, int orientation = 0) {
  return testing::patterned_image(w, h, saver, orientation);
}

// Orientations 6 and 7 swap the axes, so the expected width and height are those of the turned
// image, while 3 leaves them alone. For 900 x 300 the short edge is 213.33, hence 213.
TEST(ThumbnailSizes, FitTheLongerEdgeInto640) {
  struct Case {
    const char* what;
    std::string image;
    uint32_t thumb_w, thumb_h, width, height;
  } cases[] = {
      {"640 x 480 keeps its size", flat(640, 480, "pngsave_buffer"), 640, 480, 640, 480},
      {"641 x 100 rounds 99.84 up", flat(641, 100, "pngsave_buffer"), 640, 100, 641, 100},
      {"a 4000 x 3000 photo", flat(4000, 3000, "jpegsave_buffer"), 640, 480, 4000, 3000},
      {"the same photo turned a quarter", flat(4000, 3000, "jpegsave_buffer", 6), 480, 640, 3000, 4000},
      {"the same photo mirrored and turned", flat(4000, 3000, "jpegsave_buffer", 7), 480, 640, 3000, 4000},
      {"half a turn keeps the axes", flat(4000, 3000, "jpegsave_buffer", 3), 640, 480, 4000, 3000},
      {"10000 x 1 keeps one row", flat(10000, 1, "pngsave_buffer"), 640, 1, 10000, 1},
      {"a GIF", flat(900, 300, "gifsave_buffer"), 640, 213, 900, 300},
      {"a WebP", flat(300, 900, "webpsave_buffer"), 213, 640, 300, 900},
      {"a BMP", flat(50, 40, "magicksave_bmp_buffer"), 50, 40, 50, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto thumb = make_thumbnail(c.image);
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->thumb_w, c.thumb_w);
    EXPECT_EQ(thumb->thumb_h, c.thumb_h);
    EXPECT_EQ(thumb->width, c.width);
    EXPECT_EQ(thumb->height, c.height);
    // The JPEG is read back, so the reported size is held against what was really encoded; three
    // bands show that no alpha or grey image slipped through.
    testing::ImageShape d = jpeg_shape(thumb->jpeg);
    EXPECT_EQ(d.width, int(c.thumb_w));
    EXPECT_EQ(d.height, int(c.thumb_h));
    EXPECT_EQ(d.bands, 3);
    EXPECT_EQ(thumb->jpeg.substr(0, 3), "\xff\xd8\xff");
  }
}

TEST(ThumbnailSizes, ThePixelLimitIsReadFromTheHeaderBeforeDecoding) {
  // Neither header carries pixels: the larger is refused for its size, the
  // other passes the size check and only then fails to decode.
  EXPECT_EQ(render_thumbnail_pixels(header_only_png(12000, 10001)).refusal, ThumbnailRefusal::TooLarge);
  // 12000 x 10000 is exactly kLargestImagePixels and still passes, so the limit is inclusive; one
  // more row makes 120,012,000 and is refused.
  EXPECT_EQ(render_thumbnail_pixels(header_only_png(12000, 10000)).refusal, ThumbnailRefusal::Undecodable);
  // At one pixel the size cannot be the reason, so this refusal comes from the missing pixel data
  // alone.
  EXPECT_EQ(render_thumbnail_pixels(header_only_png(1, 1)).refusal, ThumbnailRefusal::Undecodable);
}

// Two kinds of refusal are kept apart: bytes not recognised as one of the formats give NotAnImage,
// while a recognised signature with broken content behind it gives Undecodable.
TEST(ThumbnailSizes, OnlyTheFiveFormatsAreDecoded) {
  struct Case {
    const char* what;
    std::string bytes;
    ThumbnailRefusal refusal;
  } cases[] = {
      {"TIFF", flat(20, 20, "tiffsave_buffer"), ThumbnailRefusal::NotAnImage},
      {"SVG", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>", ThumbnailRefusal::NotAnImage},
      {"PDF", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n", ThumbnailRefusal::NotAnImage},
      {"text that starts like a BMP", "BMW service notes, spring", ThumbnailRefusal::NotAnImage},
      {"a PNG signature over garbage", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x'),
       ThumbnailRefusal::Undecodable},
      {"a cut-off JPEG", flat(400, 300, "jpegsave_buffer").substr(0, 600), ThumbnailRefusal::Undecodable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto outcome = render_thumbnail_pixels(c.bytes);
    EXPECT_FALSE(outcome.pixels);
    EXPECT_EQ(outcome.refusal, c.refusal);
    // The public call must give nothing for the same bytes, whichever reason the inner step
    // reported.
    EXPECT_FALSE(make_thumbnail(c.bytes));
  }
}

TEST(ThumbnailPixels, TransparencyIsLaidOnWhite) {
  // Pixels: red fully transparent, black half transparent, green opaque.
  const int rgba[3][4] = {{255, 0, 0, 0}, {0, 0, 0, 128}, {0, 200, 0, 255}};
  // PNG is lossless and 3 x 1 needs no scaling, so the blended values can be compared exactly.
  auto png = encode_image(3, 1, 4, [&](int x, int, int c) { return rgba[x][c]; }, "pngsave_buffer");
  auto outcome = render_thumbnail_pixels(png);
  ASSERT_TRUE(outcome.pixels);
  // Black at alpha 128 becomes (0 * 128 + 127 * 255) / 255 = 127, and the red of the fully
  // transparent pixel must vanish.
  EXPECT_EQ(outcome.pixels->rgb, (std::vector<unsigned char>{255, 255, 255, 127, 127, 127, 0, 200, 0}));
  // The formula itself, at its edges.
  const unsigned char edge[] = {10, 20, 30, 0, 10, 20, 30, 255, 0, 0, 0, 1, 255, 255, 255, 254};
  // Alpha 0 gives pure white and 255 the colour unchanged. Black at alpha 1 gives 254 * 255 / 255
  // = 254, and white stays 255 at alpha 254.
  EXPECT_EQ(flatten_on_white(edge, 4), (std::vector<unsigned char>{255, 255, 255, 10, 20, 30, 254, 254, 254, 255,
                                                                     255, 255}));
}

// A plain separable Lanczos3, the reference the library's scaling is checked against.
double lanczos3(double x) {
  // The formula below would be 0 / 0 here; 1 is its limit.
  if (x == 0) return 1;
  if (std::fabs(x) >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// Resamples rows only, from w to out_w samples, leaving the h rows and the bands as they are. The
// kernel is widened by the scale factor, so it also acts as the low-pass filter that shrinking
// needs.
std::vector<double> resample_axis(const std::vector<double>& in, int w, int h, int bands, int out_w) {
  const double scale = double(w) / out_w;
  std::vector<double> out(size_t(out_w) * h * bands);
  for (int ox = 0; ox < out_w; ++ox) {
    // Maps the middle of an output pixel to source coordinates. With scale 2.5 and ox = 0 the
    // centre is 0.75, so lo is -7 and hi is 9; samples beyond three scaled units get weight 0.
    const double centre = (ox + 0.5) * scale - 0.5;
    const int lo = int(std::floor(centre - 3 * scale)), hi = int(std::ceil(centre + 3 * scale));
    std::vector<double> weights;
    double total = 0;
    // The weights depend only on ox, so they are computed once and shared by the rows and bands;
    // index 0 belongs to source position lo.
    for (int i = lo; i <= hi; ++i) total += weights.emplace_back(lanczos3((i - centre) / scale));
    for (int y = 0; y < h; ++y)
      for (int c = 0; c < bands; ++c) {
        double sum = 0;
        // Positions outside the row repeat its edge pixel, so the border is not darkened.
        for (int i = lo; i <= hi; ++i)
          sum += weights[i - lo] * in[(size_t(y) * w + std::clamp(i, 0, w - 1)) * bands + c];
        // Sampled weights do not add up to exactly 1; dividing by their total keeps a flat area at
        // its own level.
        out[(size_t(y) * out_w + ox) * bands + c] = sum / total;
      }
  }
  return out;
}

// Turns a w x h image into h x w, which lets resample_axis work on columns as well; the caller
// must swap the sizes it passes next.
std::vector<double> transpose(const std::vector<double>& in, int w, int h, int bands) {
  std::vector<double> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bands; ++c) out[(size_t(x) * h + y) * bands + c] = in[(size_t(y) * w + x) * bands + c];
  return out;
}

TEST(ThumbnailPixels, ScalingMatchesAPlainLanczos3WithinTwoLevels) {
  const int w = 1600, h = 1000;
  auto pixel = [](int x, int y, int c) {
    // The values stay between 7.5 and 247.5, so the source itself is never clipped to the 8-bit
    // range.
    return int(127.5 + 100 * std::sin(x / 23.0 + c) * std::cos(y / 31.0) + 20 * std::sin((x + y) / 9.0));
  };
  auto png = encode_image(w, h, 3, pixel, "pngsave_buffer");
  auto outcome = render_thumbnail_pixels(png);
  ASSERT_TRUE(outcome.pixels);
  const auto& px = *outcome.pixels;
  ASSERT_EQ(px.thumb_w, 640u);
  ASSERT_EQ(px.thumb_h, 400u);

  std::vector<double> src(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) src[(size_t(y) * w + x) * 3 + c] = pixel(x, y, c);
  auto across = resample_axis(src, w, h, 3, 640);
  // The 640 x 1000 image is transposed to 1000 x 640, narrowed to 400 x 640 and transposed back to
  // 640 x 400, the layout of px.rgb.
  auto down = transpose(resample_axis(transpose(across, 640, h, 3), h, 640, 3, 400), 400, 640, 3);
  int worst = 0;
  // Lanczos has negative lobes and can overshoot, so the reference is clamped and rounded to whole
  // levels before it is compared.
  for (size_t i = 0; i < down.size(); ++i)
    worst = std::max(worst, std::abs(int(std::lround(std::clamp(down[i], 0.0, 255.0))) - int(px.rgb[i])));
  EXPECT_LE(worst, 2);
}

TEST(ThumbnailPixels, ATurnedPhotoIsShownUpright) {
  // A bright left column: turned a quarter clockwise it becomes the top row.
  auto outcome = render_thumbnail_pixels(
      encode_image(80, 40, 3, [](int x, int, int) { return x < 8 ? 250 : 10; }, "jpegsave_buffer", 6));
  ASSERT_TRUE(outcome.pixels);
  const auto& px = *outcome.pixels;
  ASSERT_EQ(px.thumb_w, 40u);
  ASSERT_EQ(px.thumb_h, 80u);
  // The 8 bright columns become rows 0 to 7. Rows 2 and 60 lie well clear of that border, and the
  // loose bounds leave room for JPEG loss.
  EXPECT_GT(px.rgb[(2 * 40 + 20) * 3], 200);   // top rows bright
  EXPECT_LT(px.rgb[(60 * 40 + 20) * 3], 60);   // the rest dark
}

// Six threads compete for the two decoding places, so the surplus ones must wait their turn rather
// than come back empty.
TEST(ThumbnailPixels, ManyAtOnceAllSucceed) {
  const std::string jpeg = flat(1200, 900, "jpegsave_buffer");
  std::vector<std::thread> threads;
  std::atomic<int> made{0};
  threads.reserve(6);
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      // Successes are counted in an atomic and checked once after the joins; 1200 x 900 scales to
      // 640 x 480.
      if (auto t = make_thumbnail(jpeg); t && t->thumb_w == 640) ++made;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(made, 6);
}

}  // namespace
}  // namespace mor
