#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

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

// A picture of a sheet's drawing, in the order the file draws them.
struct Picture {
    QString name;
    PictureAnchor anchor;
    PictureCrop crop;
    std::shared_ptr<const MediaPart> media;
};

} // namespace wifv
