#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wifv {

// Lengths in a drawing are in EMU: 914400 to the inch, 9525 to a pixel at
// 96 dpi.
constexpr std::int64_t kEmuPerInch = 914400;
constexpr std::int64_t kEmuPerPixel = 9525;

// An image part of the package, its bytes as the file holds them: they are
// decoded only when the picture is drawn. Pictures that show one part share it.
struct MediaPart {
    QString name; // the part's name in the package
    QByteArray bytes;
};

// What kind of image a part's bytes are, by their signature.
enum class MediaFormat : std::uint8_t { Unknown, Png, Jpeg, Gif, Bmp, Emf, Wmf };

inline MediaFormat mediaFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return MediaFormat::Png;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return MediaFormat::Jpeg;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return MediaFormat::Gif;
    if (bytes.startsWith("BM"))
        return MediaFormat::Bmp;
    if (bytes.size() >= 44 && bytes.mid(40, 4) == " EMF")
        return MediaFormat::Emf;
    if (bytes.startsWith("\xD7\xCD\xC6\x9A") || bytes.startsWith(QByteArray("\x01\x00\x09\x00", 4)) ||
        bytes.startsWith(QByteArray("\x02\x00\x09\x00", 4)))
        return MediaFormat::Wmf;
    return MediaFormat::Unknown;
}

// The formats the view decodes; pictures of any other are drawn as a framed
// placeholder.
inline bool isRaster(MediaFormat format)
{
    return format == MediaFormat::Png || format == MediaFormat::Jpeg || format == MediaFormat::Gif ||
           format == MediaFormat::Bmp;
}

// A point of the sheet: a cell (0-based) and an offset from its top-left
// corner in EMU.
struct CellPoint {
    std::uint32_t row = 0, column = 0;
    std::int64_t rowOffset = 0, columnOffset = 0;
};

// How a picture is tied to the sheet: between two cell points, at a cell
// point with a size of its own, or at a place from the sheet's top-left
// corner with a size.
enum class AnchorKind : std::uint8_t { TwoCell, OneCell, Absolute };
// How the file asks the picture to follow the cells when they are edited.
enum class EditAs : std::uint8_t { TwoCell, OneCell, Absolute };

struct PictureAnchor {
    AnchorKind kind = AnchorKind::TwoCell;
    EditAs editAs = EditAs::TwoCell;
    CellPoint from, to;                 // to: two-cell anchors only
    std::int64_t x = 0, y = 0;          // absolute anchors: EMU from the sheet's top-left corner
    std::int64_t width = 0, height = 0; // one-cell and absolute anchors: EMU
};

// What a picture cuts off each side of its image, in thousandths of a
// percent of the image (100000 is all of it); a negative value leaves room.
struct PictureCrop {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PictureCrop &) const = default;
};

// Where an object lies within its anchor's rectangle, as shares of the
// rectangle's width and height: the whole of it for an object anchored on
// its own, a part of it for one inside a group shape.
struct DrawingFrame {
    double left = 0, top = 0, width = 1, height = 1;
    bool operator==(const DrawingFrame &) const = default;
};

// A picture of a sheet's drawing. `order` places it among all the objects
// of the drawing (pictures, shapes, charts): they are drawn by it, lowest
// first, as the file lists them.
struct Picture {
    QString name;
    PictureAnchor anchor;
    DrawingFrame frame;
    PictureCrop crop;
    std::shared_ptr<const MediaPart> media;
    std::uint32_t order = 0;
};

// The outlines a shape is drawn with; callouts are drawn as their rectangle
// (Rect) and the presets not drawn here as their bounding rectangle too.
enum class ShapeGeometry : std::uint8_t { Rect, RoundRect, Ellipse, Line, Triangle };

// The end of a line: none, or the kind of arrow head drawn there.
enum class LineEnd : std::uint8_t { None, Triangle, Arrow, Stealth, Diamond, Oval };

struct ShapeOutline {
    std::optional<std::uint32_t> color; // 0xAARRGGBB; none: no outline
    std::int64_t width = 9525;          // EMU
    LineEnd head = LineEnd::None, tail = LineEnd::None;
};

// A run of a shape's text with its own font; what the run does not give,
// the view takes from its defaults.
struct ShapeRun {
    QString text;
    QString face;       // the latin typeface; empty: the default
    double points = 11; // size in points
    bool bold = false, italic = false, underline = false;
    std::optional<std::uint32_t> color; // 0xAARRGGBB; none: the shape's text colour
};

enum class ShapeAlign : std::uint8_t { Left, Center, Right, Justify };
enum class ShapeAnchor : std::uint8_t { Top, Middle, Bottom };

struct ShapeParagraph {
    ShapeAlign align = ShapeAlign::Left;
    std::vector<ShapeRun> runs; // a line break is a run holding "\n"
};

// The text body of a shape or text box: its paragraphs, the insets from the
// shape's edges (EMU), where the text sits vertically and whether it wraps.
struct ShapeText {
    std::vector<ShapeParagraph> paragraphs;
    std::int64_t left = 91440, top = 45720, right = 91440, bottom = 45720;
    ShapeAnchor anchor = ShapeAnchor::Top;
    bool wrap = true;
    std::uint32_t color = 0xFF000000; // of runs without a colour of their own

    bool empty() const
    {
        for (const ShapeParagraph &paragraph : paragraphs)
            for (const ShapeRun &run : paragraph.runs)
                if (!run.text.isEmpty())
                    return false;
        return true;
    }
};

// A shape, text box or connector of a sheet's drawing.
struct Shape {
    QString name;
    PictureAnchor anchor;
    DrawingFrame frame;
    ShapeGeometry geometry = ShapeGeometry::Rect;
    double corner = 0.16667;           // roundRect: the corner's radius, a share of the shorter side
    std::optional<std::uint32_t> fill; // 0xAARRGGBB; none: not filled
    ShapeOutline outline;
    double rotation = 0; // degrees, clockwise
    bool flipH = false, flipV = false;
    ShapeText text;
    std::uint32_t order = 0;
};

enum class ChartKind : std::uint8_t {
    Unknown,
    Bar,
    Column,
    Line,
    Pie,
    Doughnut,
    Area,
    Scatter,
    Radar,
    Bubble,
    Stock,
    Surface
};

// A chart of a sheet's drawing: for now drawn as a framed area with its
// title and kind.
struct Chart {
    QString name;
    PictureAnchor anchor;
    DrawingFrame frame;
    QString title;
    ChartKind kind = ChartKind::Unknown;
    std::uint32_t order = 0;
};

} // namespace wifv
