#pragma once

#include "drawing.h"

#include <QCache>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>

namespace wifv {

// The part of a picture's frame its image covers and the part of the image
// shown there, both as fractions (0 to 1) of their whole, after the crop; an
// empty one when the crop leaves nothing.
struct CropPlan {
    QRectF frame;
    QRectF image;
};
CropPlan cropPlan(const PictureCrop &crop);

// The images of pictures, decoded when first drawn and kept, scaled to the
// size they are drawn at, for as long as room allows: the view decodes an
// image once, not at every paint. Images are read with QImageReader, only in
// the formats isRaster() names; one of more than kLargestPixels pixels is
// not decoded. Used from the thread that paints.
class PictureCache {
public:
    static constexpr std::int64_t kLargestPixels = std::int64_t(64) << 20;

    // The cache the view's grids share.
    static PictureCache &shared();

    // The part of the image the crop shows (cropPlan(...).image), scaled to
    // `size` device pixels (or not scaled, for a size larger than a screen);
    // a null image when it cannot be decoded.
    QImage image(const std::shared_ptr<const MediaPart> &media, const PictureCrop &crop, QSize size);
    // Whether the image can be decoded within the limit (decoding it if it
    // was not yet).
    bool decodes(const std::shared_ptr<const MediaPart> &media, const PictureCrop &crop);

private:
    struct Key {
        const MediaPart *media;
        PictureCrop crop;
        QSize size; // invalid: the image as decoded
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, quintptr(key.media), key.crop.left, key.crop.top, key.crop.right, key.crop.bottom,
                              key.size.width(), key.size.height());
        }
    };
    struct Entry {
        std::weak_ptr<const MediaPart> media; // the entry holds for this part only while it lives
        QImage image;
    };

    // The image kept for `key` (a null one for an image that does not
    // decode); none when nothing is kept.
    std::optional<QImage> find(const Key &key, const std::shared_ptr<const MediaPart> &media);
    void keep(const Key &key, const std::shared_ptr<const MediaPart> &media, const QImage &image);
    QImage decoded(const std::shared_ptr<const MediaPart> &media, const PictureCrop &crop);

    QCache<Key, Entry> m_entries{qsizetype(192) * 1024}; // cost: KiB of image
};

} // namespace wifv
