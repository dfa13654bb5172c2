#include "picturecache.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace wifv {

CropPlan cropPlan(const PictureCrop &crop)
{
    constexpr double kWhole = 100000;
    // The window of the image the frame shows; beyond the image's edges
    // (a negative crop) the frame stays empty.
    const QRectF window(QPointF(crop.left / kWhole, crop.top / kWhole),
                        QPointF(1 - crop.right / kWhole, 1 - crop.bottom / kWhole));
    if (!(window.width() > 0) || !(window.height() > 0))
        return {};
    const QRectF shown = window.intersected(QRectF(0, 0, 1, 1));
    if (shown.isEmpty())
        return {};
    const QRectF frame((shown.left() - window.left()) / window.width(), (shown.top() - window.top()) / window.height(),
                       shown.width() / window.width(), shown.height() / window.height());
    return {frame, shown};
}

PictureCache &PictureCache::shared()
{
    static PictureCache cache;
    return cache;
}

std::optional<QImage> PictureCache::find(const Key &key, const std::shared_ptr<const MediaPart> &media)
{
    Entry *entry = m_entries.object(key);
    // An entry of a part that has gone may share its address with this one.
    if (!entry || entry->media.lock() != media)
        return std::nullopt;
    return entry->image;
}

void PictureCache::keep(const Key &key, const std::shared_ptr<const MediaPart> &media, const QImage &image)
{
    const auto cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    // One larger than the whole cache is not kept: QCache drops it.
    m_entries.insert(key, new Entry{media, image}, cost);
}

QImage PictureCache::decoded(const std::shared_ptr<const MediaPart> &media, const PictureCrop &crop)
{
    const Key key{media.get(), crop, QSize()};
    if (auto kept = find(key, media))
        return *kept;
    QImage image;
    const MediaFormat format = mediaFormat(media->bytes);
    const CropPlan plan = cropPlan(crop);
    if (isRaster(format) && !plan.image.isEmpty()) {
        const char *names[] = {"", "png", "jpeg", "gif", "bmp"};
        QBuffer buffer;
        buffer.setData(media->bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, names[int(format)]);
        reader.setDecideFormatFromContent(false);
        const QSize size = reader.size();
        if (size.isValid() && std::int64_t(size.width()) * size.height() <= kLargestPixels) {
            const QRect whole(QPoint(0, 0), size);
            const QRect clip = QRectF(plan.image.left() * size.width(), plan.image.top() * size.height(),
                                      plan.image.width() * size.width(), plan.image.height() * size.height())
                                   .toAlignedRect()
                                   .intersected(whole);
            if (clip != whole)
                reader.setClipRect(clip);
            image = reader.read();
        }
    }
    keep(key, media, image);
    return image;
}

bool PictureCache::decodes(const std::shared_ptr<const MediaPart> &media, const PictureCrop &crop)
{
    return media && !decoded(media, crop).isNull();
}

QImage PictureCache::image(const std::shared_ptr<const MediaPart> &media, const PictureCrop &crop, QSize size)
{
    if (!media || size.isEmpty())
        return {};
    // A frame larger than a screen is drawn from the decoded image, scaled
    // as it is painted, rather than kept at its size.
    constexpr std::int64_t kLargestScaled = std::int64_t(8) << 20;
    if (std::int64_t(size.width()) * size.height() > kLargestScaled)
        return decoded(media, crop);
    const Key key{media.get(), crop, size};
    if (auto kept = find(key, media))
        return *kept;
    const QImage whole = decoded(media, crop);
    QImage scaled;
    if (!whole.isNull())
        scaled = whole.size() == size ? whole : whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    keep(key, media, scaled);
    return scaled;
}

} // namespace wifv
