/*
 * Paints a GridPicture onto a Canvas from back to front and returns the pixels. Each step covers
 * what was drawn before it: the warped image, the frame, grid lines, marks and finally labels, so
 * the order decides what stays visible. Positions are already in picture pixels and are not scaled
 * here.
 */
#include "pictures/picture_raster.h"

namespace qorwarp {

Image RenderRaster(const GridPicture& picture) {
    Canvas canvas(picture.width, picture.height, picture.background);
    if (picture.warped) {
        canvas.DrawImage(*picture.warped, picture.frameLeft, picture.frameTop);
    }
    const int frameWidth = static_cast<int>(picture.frame.width);
    const int frameHeight = static_cast<int>(picture.frame.height);
    // The frame line lies just outside the PGU pixels.
    canvas.FillRectangle(picture.frameLeft - 1, picture.frameTop - 1, frameWidth + 2, 1,
                         picture.frameColour);
    // With frameTop 10 and a height of 100 the PGU covers rows 10 to 109, so this line falls on
    // row 110. The extra 2 in the length closes the corners.
    canvas.FillRectangle(picture.frameLeft - 1, picture.frameTop + frameHeight, frameWidth + 2, 1,
                         picture.frameColour);
    canvas.FillRectangle(picture.frameLeft - 1, picture.frameTop - 1, 1, frameHeight + 2,
                         picture.frameColour);
    canvas.FillRectangle(picture.frameLeft + frameWidth, picture.frameTop - 1, 1, frameHeight + 2,
                         picture.frameColour);
    for (const PictureLine& line : picture.lines) {
        // Each segment joins a point to the one before it, so a line with fewer than two points
        // draws nothing.
        for (std::size_t i = 1; i < line.points.size(); ++i) {
            canvas.DrawLine(line.points[i - 1].x, line.points[i - 1].y, line.points[i].x,
                            line.points[i].y, line.colour, line.width);
        }
    }
    for (const PictureMark& mark : picture.marks) {
        canvas.FillDisc(mark.centre.x, mark.centre.y, mark.radius, mark.colour);
    }
    for (const PictureLabel& label : picture.labels) {
        canvas.DrawText(static_cast<int>(label.at.x), static_cast<int>(label.at.y), label.text,
                        label.colour, label.size);
    }
    return canvas.Pixels();
}

} // namespace qorwarp
