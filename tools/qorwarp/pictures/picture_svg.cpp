/*
 * Writes a GridPicture as one self-contained SVG string. RenderSvg appends elements from back to
 * front, in the same order as RenderRaster, because later SVG elements cover earlier ones. The
 * helpers turn colours, coordinates, image bytes and label text into forms that are valid inside
 * the markup. The warped image passes through EncodePng and then Base64 into a data URI, so the
 * document needs no second file.
 */
#include "pictures/picture_svg.h"

#include "images/png_file.h"

#include <cstdio>

namespace qorwarp {
namespace {

std::string ColourText(Colour colour) {
    // Holds the hash sign, six hex digits and the terminator; each channel is a byte and takes
    // exactly two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

std::string Number(double value) {
    char text[32];
    // The decimal sign follows the C numeric locale. It has to be a point, since the polyline's
    // points list uses the comma between x and y.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Packs three bytes into 24 bits and emits them as four 6-bit indices, padding a short last group
// with '='. The single byte 0x4D gives chunk 0x4D0000, indices 19 and 16, and so "TQ==". Empty
// input gives empty text.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t chunk = std::uint32_t{bytes[i]} << 16 |
                                    (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                    (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        text.push_back(kAlphabet[chunk >> 18 & 63]);
        text.push_back(kAlphabet[chunk >> 12 & 63]);
        text.push_back(i + 1 < bytes.size() ? kAlphabet[chunk >> 6 & 63] : '=');
        text.push_back(i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=');
    }
    return text;
}

// Works character by character, so the '&' of an inserted entity is not escaped again. Quotes stay
// as they are, which suits element content but not attribute values.
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

} // namespace

std::string RenderSvg(const GridPicture& picture) {
    const std::string width = std::to_string(picture.width);
    const std::string height = std::to_string(picture.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      "\">\n";
    svg += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
           ColourText(picture.background) + "\"/>\n";
    const std::string frameX = std::to_string(picture.frameLeft);
    const std::string frameY = std::to_string(picture.frameTop);
    const std::string frameWidth = std::to_string(picture.frame.width);
    const std::string frameHeight = std::to_string(picture.frame.height);
    if (picture.warped) {
        svg += "<image x=\"" + frameX + "\" y=\"" + frameY + "\" width=\"" + frameWidth +
               "\" height=\"" + frameHeight + "\" href=\"data:image/png;base64," +
               Base64(EncodePng(*picture.warped)) + "\"/>\n";
    }
    // An SVG stroke is centred on the rectangle's edge, so half of this line lies inside the
    // frame, whereas RenderRaster draws it wholly outside.
    svg += "<rect class=\"pgu-frame\" x=\"" + frameX + "\" y=\"" + frameY + "\" width=\"" +
           frameWidth + "\" height=\"" + frameHeight + "\" fill=\"none\" stroke=\"" +
           ColourText(picture.frameColour) + "\" stroke-width=\"1\"/>\n";
    for (const PictureLine& line : picture.lines) {
        svg += "<polyline class=\"grid-line\" fill=\"none\" stroke=\"" + ColourText(line.colour) +
               "\" stroke-width=\"" + std::to_string(line.width) + "\" points=\"";
        for (std::size_t i = 0; i < line.points.size(); ++i) {
            if (i > 0) {
                svg += ' ';
            }
            svg += Number(line.points[i].x) + "," + Number(line.points[i].y);
        }
        svg += "\"/>\n";
    }
    for (const PictureMark& mark : picture.marks) {
        svg += "<circle cx=\"" + Number(mark.centre.x) + "\" cy=\"" + Number(mark.centre.y) +
               "\" r=\"" + Number(mark.radius) + "\" fill=\"" + ColourText(mark.colour) + "\"/>\n";
    }
    for (const PictureLabel& label : picture.labels) {
        // SVG places text by its baseline while the label holds its top-left corner, hence the
        // move down by 8 per size step: size 2 at y = 10 gives baseline 26 and font size 22.
        svg += "<text x=\"" + Number(label.at.x) + "\" y=\"" +
               Number(label.at.y + 8.0 * label.size) + "\" font-family=\"monospace\" font-size=\"" +
               std::to_string(11 * label.size) + "\" fill=\"" + ColourText(label.colour) + "\">" +
               Escaped(label.text) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace qorwarp
