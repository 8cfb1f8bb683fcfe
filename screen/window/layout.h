#pragma once
// Where the 640x480 picture goes in a window: always a whole number of output pixels per
// picture pixel, so every pixel stays sharp and the same size.

namespace screen {

struct PixelRect {
  int x, y, width, height;
  bool operator==(const PixelRect&) const = default;
};

// The largest whole factor at which the picture fits an area of that size; at least 1.
int whole_scale_to_fit(int area_width, int area_height);

// The picture at the largest whole factor that fits the output, centred; the rest is
// letterbox. An output smaller than the picture shows its middle at factor 1.
PixelRect picture_placement(int output_width, int output_height);

}  // namespace screen
