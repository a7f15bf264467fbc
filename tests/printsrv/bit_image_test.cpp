// Turning one-bit pictures eight rows and columns at a time gives what turning them pixel
// by pixel gives, for sizes on and off the byte boundaries.

#include "printsrv/composer/bit_image.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using composer::BitImage;

// Where pixel (x, y) of a width x height picture lands after `quarter` counterclockwise
// quarter turns.
std::pair<int, int> turnedPixel(int x, int y, int width, int height, int quarter) {
  switch (quarter) {
    case 1:
      return {y, width - 1 - x};
    case 2:
      return {width - 1 - x, height - 1 - y};
    case 3:
      return {height - 1 - y, x};
    default:
      return {x, y};
  }
}

TEST(BitImageTest, TurnsLikePixelByPixel) {
  std::mt19937 random(72);
  for (const auto& [width, height] : {std::pair{1, 1}, {7, 9}, {8, 8}, {9, 7}, {13, 21}, {64, 3}, {3, 64}, {100, 17}}) {
    BitImage picture(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (random() % 3 == 0) picture.set(x, y);
    for (int quarter = 0; quarter < 4; ++quarter) {
      SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << quarter << " quarter turns");
      const BitImage turned = picture.turned(quarter);
      const bool sideways = quarter % 2 == 1;
      ASSERT_EQ(turned.width(), sideways ? height : width);
      ASSERT_EQ(turned.height(), sideways ? width : height);
      ASSERT_EQ(turned.count(), picture.count()) << "no pixel is lost or made, the padding stays clear";
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const auto [tx, ty] = turnedPixel(x, y, width, height, quarter);
          ASSERT_EQ(turned.get(tx, ty), picture.get(x, y)) << "pixel " << x << "," << y;
        }
    }
  }
}

}  // namespace
