#pragma once

#include "images/image.h"

#include <cstdint>
#include <string_view>

namespace qorwarp {

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Drawing on an RGB image; everything is clipped to the image. Coordinates are pixels from the
// top-left corner.
class Canvas {
  public:
    Canvas(std::uint32_t width, std::uint32_t height, Colour background);

    void FillRectangle(int x, int y, int width, int height, Colour colour);
    // A square brush of the given width moved along the line.
    void DrawLine(double x0, double y0, double x1, double y1, Colour colour, int width = 1);
    void FillDisc(double centreX, double centreY, double radius, Colour colour);
    void DrawCircle(double centreX, double centreY, double radius, Colour colour, int width = 1);
    // Text of 5 x 7 glyphs, each pixel drawn as a square of scale x scale.
    void DrawText(int x, int y, std::string_view text, Colour colour, int scale = 1);
    // Copies an RGB image with its top-left corner at (x, y).
    void DrawImage(const Image& rgb, int x, int y);

    static int TextWidth(std::string_view text, int scale = 1);

    const Image& Pixels() const { return image_; }

  private:
    void SetPixel(int x, int y, Colour colour);
    Image image_;
};

} // namespace qorwarp
