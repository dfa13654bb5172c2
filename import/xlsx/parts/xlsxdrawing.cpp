#include "xlsxdrawing.h"

#include "errors.h"
#include "workbook.h"
#include "xlsxchart.h"
#include "xlsxshapes.h"
#include "xlsxvalues.h"
#include "xlsxxml.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace wifv::xlsx {

namespace {

// Thrown to end the parse of a drawing holding more objects than are looked at.
struct EnoughObjects {};

// Lengths past this (about 7 million pixels) are taken as this: far beyond
// any sheet, and safe to turn into pixels.
constexpr std::int64_t kLongestEmu = std::int64_t(1) << 36;

std::int64_t emu(const char *text)
{
    const auto value = text ? parseNumber(text) : std::nullopt;
    if (!value)
        return 0;
    return std::int64_t(std::clamp(*value, double(-kLongestEmu), double(kLongestEmu)));
}

// Whether an object's cNvPr marks it hidden.
bool hiddenIn(Attributes a)
{
    const char *hidden = attribute(a, "hidden");
    return hidden && (std::string_view(hidden) == "1" || std::string_view(hidden) == "true");
}

// Runs `read`; a failure of the file, unless it is the workbook's size,
// gives false instead.
template <class Read>
bool readOrSkip(const ReadBudget &budget, Read &&read)
{
    try {
        read();
        return true;
    } catch (const Error &) {
        if (budget.spent())
            throw;
        return false;
    }
}

std::shared_ptr<const MediaPart> readMedia(const Package &package, const QString &part)
{
    auto media = std::make_shared<MediaPart>();
    media->name = part;
    Package::Reader reader = package.open(part);
    constexpr qsizetype kChunk = 1 << 16;
    for (;;) {
        const qsizetype had = media->bytes.size();
        media->bytes.resize(had + kChunk);
        const size_t n = reader.read(media->bytes.data() + had, size_t(kChunk));
        media->bytes.resize(had + qsizetype(n));
        if (n == 0)
            break;
    }
    media->bytes.squeeze();
    return media;
}

using DrawingObject = std::variant<Picture, Shape, Chart>;

// Whether an object of a branch of an alternate content is drawn as the
// file means it: a picture whose image the view decodes, any shape or chart.
bool drawable(const DrawingObject &object)
{
    const auto *picture = std::get_if<Picture>(&object);
    return !picture || isRaster(mediaFormat(picture->media->bytes));
}

// Places and sizes of objects in groups, as shares of their anchor, are kept
// within this many anchors either way: far beyond anything drawn, and small
// enough that the scales of nested groups never multiply to infinity.
constexpr double kFarthestShare = 1e6;

// `value` within the shares kept; not a number gives 0.
double bounded(double value)
{
    return std::isnan(value) ? 0 : std::clamp(value, -kFarthestShare, kFarthestShare);
}

// How the objects of a group shape are placed: a point of the group's child
// space at (x, y) lies at share `left + (x - x0) * scaleX` of its anchor's
// width, and likewise down.
struct GroupSpace {
    int depth = 0;       // of its grpSp element
    bool hidden = false; // it or a group holding it is hidden: its objects are not drawn
    double left = 0, top = 0, scaleX = 0, scaleY = 0;
    std::int64_t x0 = 0, y0 = 0;
    // The group's own xfrm, as read: its place in what holds it, and its
    // child space.
    ShapePlace place, child;

    DrawingFrame frameOf(const ShapePlace &object) const
    {
        return {bounded(left + double(object.x - x0) * scaleX), bounded(top + double(object.y - y0) * scaleY),
                bounded(double(object.width) * scaleX), bounded(double(object.height) * scaleY)};
    }
};

// The reading of one drawing part: the pictures, shapes and charts of its
// anchors, also inside group shapes, one of the branches of each alternate
// content.
class DrawingReader {
public:
    DrawingReader(const Package &package, const QString &part, MediaParts &media, ReadBudget &budget,
                  const ThemeColors &theme)
        : m_package(package),
          m_part(part),
          m_media(media),
          m_budget(budget),
          m_rels(readRelationships(package, part)),
          m_shapes(theme)
    {}

    std::vector<DrawingObject> read()
    {
        try {
            XmlParse<DrawingReader>(*this).run(m_package, m_part);
        } catch (const EnoughObjects &) {
            // What an alternate content left open had is dropped.
            if (!m_frames.empty())
                m_found.erase(m_found.begin() + std::ptrdiff_t(m_frames.front().first), m_found.end());
        }
        std::vector<DrawingObject> objects;
        objects.reserve(m_found.size());
        for (Found &found : m_found)
            objects.push_back(std::move(found.object));
        return objects;
    }

    void start(std::string_view name, Attributes a)
    {
        ++m_depth;
        if (m_shapeDepth > 0)
            m_shapes.start(name, a);
        else if (m_chartDepth > 0)
            startInChart(name, a);
        else if (name == "twoCellAnchor" || name == "oneCellAnchor" || name == "absoluteAnchor")
            startAnchor(name, a);
        else if (name == "AlternateContent")
            m_frames.push_back({m_found.size(), -1});
        else if ((name == "Choice" || name == "Fallback") && !m_frames.empty())
            ++m_frames.back().branch;
        else if (m_picDepth > 0)
            startInPicture(name, a);
        else if (m_groupPropsDepth > 0)
            startGroupPlace(name, a);
        else if (m_anchorDepth > 0)
            startInAnchor(name, a);
    }

    void end(std::string_view name)
    {
        if (m_collect) {
            storePointValue(name);
            m_collect = false;
        }
        if (m_shapeDepth > 0 && m_depth > m_shapeDepth)
            m_shapes.end(name);
        else if (m_depth == m_shapeDepth)
            endShape();
        else if (m_depth == m_chartDepth)
            endChart();
        else if (name == "pic" && m_depth == m_picDepth)
            endPicture();
        else if (m_depth == m_anchorDepth)
            m_anchorDepth = 0;
        else if (name == "AlternateContent" && !m_frames.empty())
            endAlternates();
        else if (!m_groups.empty() && m_depth == m_groups.back().depth)
            m_groups.pop_back();
        else if (m_depth == m_groupPropsDepth)
            placeGroup();
        else if ((name == "from" || name == "to") && m_depth == m_anchorDepth + 1)
            m_point = nullptr;
        --m_depth;
    }

    void text(std::string_view text)
    {
        if (m_shapeDepth > 0)
            m_shapes.text(text);
        else if (m_collect && m_text.size() < 64)
            m_text.append(text);
    }

private:
    struct Found {
        DrawingObject object;
        int branch; // in the innermost alternate content, -1 outside any
    };
    struct Frame {
        size_t first; // its pictures are m_found from here on
        int branch;   // the one being read
    };

    void startAnchor(std::string_view name, Attributes a)
    {
        if (++m_objects > kMostDrawingObjects)
            throw EnoughObjects{};
        m_anchorDepth = m_depth;
        m_anchor = PictureAnchor{};
        m_anchorValid = true;
        m_anchor.kind = name == "twoCellAnchor"   ? AnchorKind::TwoCell
                        : name == "oneCellAnchor" ? AnchorKind::OneCell
                                                  : AnchorKind::Absolute;
        const std::string_view editAs = attribute(a, "editAs") ? attribute(a, "editAs") : "";
        m_anchor.editAs = editAs == "oneCell"    ? EditAs::OneCell
                          : editAs == "absolute" ? EditAs::Absolute
                                                 : EditAs::TwoCell;
    }

    void startInAnchor(std::string_view name, Attributes a)
    {
        const bool direct = m_depth == m_anchorDepth + 1;
        if (direct && (name == "from" || name == "to")) {
            m_point = name == "from" ? &m_anchor.from : &m_anchor.to;
        } else if (m_point && m_depth == m_anchorDepth + 2 &&
                   (name == "col" || name == "colOff" || name == "row" || name == "rowOff")) {
            m_collect = true;
            m_text.clear();
        } else if (direct && name == "ext") {
            m_anchor.width = emu(attribute(a, "cx"));
            m_anchor.height = emu(attribute(a, "cy"));
        } else if (direct && name == "pos") {
            m_anchor.x = emu(attribute(a, "x"));
            m_anchor.y = emu(attribute(a, "y"));
        } else if (name == "pic") {
            countObject();
            m_picDepth = m_depth;
            m_picture = Picture{};
            m_place = ShapePlace{};
            m_embed.clear();
            m_hidden = false;
        } else if (name == "sp" || name == "cxnSp") {
            countObject();
            m_shapeDepth = m_depth;
            m_shapes.begin(name == "cxnSp");
        } else if (name == "graphicFrame") {
            countObject();
            m_chartDepth = m_depth;
            m_chart = Chart{};
            m_place = ShapePlace{};
            m_embed.clear();
            m_hidden = false;
        } else if (name == "grpSp") {
            countObject();
            const bool holderHidden = !m_groups.empty() && m_groups.back().hidden;
            GroupSpace &group = m_groups.emplace_back();
            group.depth = m_depth;
            group.hidden = holderHidden;
        } else if (name == "cNvPr" && !m_groups.empty() && m_depth == m_groups.back().depth + 2) {
            m_groups.back().hidden = m_groups.back().hidden || hiddenIn(a);
        } else if (name == "grpSpPr" && !m_groups.empty() && m_depth == m_groups.back().depth + 1) {
            m_groupPropsDepth = m_depth;
        }
    }

    // Objects inside groups count on their own; the others by their anchor.
    void countObject()
    {
        if (!m_groups.empty() && ++m_objects > kMostDrawingObjects)
            throw EnoughObjects{};
    }

    void startGroupPlace(std::string_view name, Attributes a)
    {
        // Only the xfrm's own children, which carry x or cx: the ext of an
        // extension list has neither.
        if (m_groups.empty() || m_depth != m_groupPropsDepth + 2)
            return;
        GroupSpace &group = m_groups.back();
        if ((name == "off" || name == "chOff") && attribute(a, "x")) {
            ShapePlace &place = name == "off" ? group.place : group.child;
            place.x = emu(attribute(a, "x"));
            place.y = emu(attribute(a, "y"));
        } else if ((name == "ext" || name == "chExt") && attribute(a, "cx")) {
            ShapePlace &place = name == "ext" ? group.place : group.child;
            place.width = std::max<std::int64_t>(0, emu(attribute(a, "cx")));
            place.height = std::max<std::int64_t>(0, emu(attribute(a, "cy")));
            place.given = true;
        }
    }

    // Sets how a group places its objects once its own xfrm is read: the
    // outermost group fills its anchor, an inner one lies where the group
    // holding it places it.
    void placeGroup()
    {
        m_groupPropsDepth = 0;
        GroupSpace &group = m_groups.back();
        const DrawingFrame frame =
            m_groups.size() == 1 ? DrawingFrame{} : m_groups[m_groups.size() - 2].frameOf(group.place);
        group.left = frame.left;
        group.top = frame.top;
        group.x0 = group.child.x;
        group.y0 = group.child.y;
        group.scaleX = group.child.width > 0 ? bounded(frame.width / double(group.child.width)) : 0;
        group.scaleY = group.child.height > 0 ? bounded(frame.height / double(group.child.height)) : 0;
    }

    bool inHiddenGroup() const { return !m_groups.empty() && m_groups.back().hidden; }

    // Where an object lies in its anchor: all of it outside a group.
    DrawingFrame frameOf(const ShapePlace &place) const
    {
        return m_groups.empty() ? DrawingFrame{} : m_groups.back().frameOf(place);
    }

    void keep(DrawingObject object)
    {
        m_found.push_back({std::move(object), m_frames.empty() ? -1 : m_frames.back().branch});
    }

    void endShape()
    {
        m_shapeDepth = 0;
        Shape shape = m_shapes.finish();
        if (!m_anchorValid || m_shapes.hidden() || inHiddenGroup() || m_anchor.width < 0 || m_anchor.height < 0)
            return;
        shape.anchor = m_anchor;
        shape.frame = frameOf(m_shapes.place());
        shape.order = m_order++;
        keep(std::move(shape));
    }

    void startInChart(std::string_view name, Attributes a)
    {
        if (name == "cNvPr") {
            const char *chartName = attribute(a, "name");
            m_chart.name = QString::fromUtf8(chartName ? chartName : "");
            m_hidden = hiddenIn(a);
        } else if (name == "chart") {
            const char *id = attribute(a, "id", true);
            m_embed = QString::fromUtf8(id ? id : "");
        } else {
            placeOf(name, a);
        }
    }

    // The off and ext of an object's xfrm (not the ext of an extension list).
    void placeOf(std::string_view name, Attributes a)
    {
        if (name == "off" && attribute(a, "x")) {
            m_place.x = emu(attribute(a, "x"));
            m_place.y = emu(attribute(a, "y"));
        } else if (name == "ext" && attribute(a, "cx")) {
            m_place.width = std::max<std::int64_t>(0, emu(attribute(a, "cx")));
            m_place.height = std::max<std::int64_t>(0, emu(attribute(a, "cy")));
            m_place.given = true;
        }
    }

    void endChart()
    {
        m_chartDepth = 0;
        if (!m_anchorValid || m_hidden || inHiddenGroup() || m_embed.isEmpty() || m_anchor.width < 0 ||
            m_anchor.height < 0)
            return;
        const auto rel = m_rels.constFind(m_embed);
        if (rel == m_rels.cend() || !typeIs(rel->type, "/chart") || !m_package.has(rel->target))
            return;
        // A chart part that cannot be read still has its frame drawn.
        readOrSkip(m_budget, [&] { readChart(m_package, rel->target, m_chart); });
        m_chart.anchor = m_anchor;
        m_chart.frame = frameOf(m_place);
        m_chart.order = m_order++;
        keep(std::move(m_chart));
    }

    void startInPicture(std::string_view name, Attributes a)
    {
        if (name == "cNvPr") {
            const char *pictureName = attribute(a, "name");
            m_picture.name = QString::fromUtf8(pictureName ? pictureName : "");
            m_hidden = hiddenIn(a);
        } else if (name == "blip") {
            const char *embed = attribute(a, "embed", true);
            m_embed = QString::fromUtf8(embed ? embed : "");
        } else if (name == "off" || name == "ext") {
            placeOf(name, a);
        } else if (name == "srcRect") {
            auto share = [&](const char *side) {
                return std::int32_t(std::clamp<std::int64_t>(emu(attribute(a, side)), -10000000, 10000000));
            };
            m_picture.crop = {share("l"), share("t"), share("r"), share("b")};
        }
    }

    // A number of a from or to point: its column or row, or an offset.
    void storePointValue(std::string_view name)
    {
        if (!m_point)
            return;
        if (name == "col" || name == "row") {
            const auto index = parseIndex(m_text);
            const std::uint32_t limit = name == "col" ? kSheetColumns : kSheetRows;
            if (!index || *index >= limit)
                m_anchorValid = false;
            else
                (name == "col" ? m_point->column : m_point->row) = *index;
        } else {
            const std::int64_t offset = std::max<std::int64_t>(0, emu(m_text.c_str()));
            (name == "colOff" ? m_point->columnOffset : m_point->rowOffset) = offset;
        }
    }

    void endPicture()
    {
        m_picDepth = 0;
        if (!m_anchorValid || m_hidden || inHiddenGroup() || m_embed.isEmpty() || m_anchor.width < 0 ||
            m_anchor.height < 0)
            return;
        const auto rel = m_rels.constFind(m_embed);
        if (rel == m_rels.cend() || !typeIs(rel->type, "/image") || !m_package.has(rel->target))
            return;
        auto media = m_media.constFind(rel->target);
        if (media == m_media.cend()) {
            std::shared_ptr<const MediaPart> read;
            if (!readOrSkip(m_budget, [&] { read = readMedia(m_package, rel->target); }))
                return;
            media = m_media.insert(rel->target, read);
        }
        m_picture.anchor = m_anchor;
        m_picture.frame = frameOf(m_place);
        m_picture.media = *media;
        m_picture.order = m_order++;
        keep(std::move(m_picture));
    }

    // Keeps the objects of one branch of the alternate content just read:
    // the first whose objects are all drawn as the file means them (a
    // branch holding an EMF gives way to one holding its PNG), else the
    // first with any.
    void endAlternates()
    {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        const auto begin = m_found.begin() + std::ptrdiff_t(frame.first);
        int chosen = -1;
        for (int branch = 0; branch <= frame.branch && chosen < 0; ++branch) {
            bool any = false, raster = true;
            for (auto it = begin; it != m_found.end(); ++it)
                if (it->branch == branch) {
                    any = true;
                    raster = raster && drawable(it->object);
                }
            if (any && raster)
                chosen = branch;
        }
        if (chosen < 0)
            for (auto it = begin; it != m_found.end() && chosen < 0; ++it)
                chosen = it->branch;
        m_found.erase(std::remove_if(begin, m_found.end(), [&](const Found &f) { return f.branch != chosen; }),
                      m_found.end());
        const int outer = m_frames.empty() ? -1 : m_frames.back().branch;
        for (auto it = m_found.begin() + std::ptrdiff_t(frame.first); it != m_found.end(); ++it)
            it->branch = outer;
    }

    const Package &m_package;
    QString m_part;
    MediaParts &m_media;
    ReadBudget &m_budget;
    QHash<QString, Relationship> m_rels;

    int m_depth = 0;
    size_t m_objects = 0;
    int m_anchorDepth = 0; // of the anchor being read; 0 outside one
    PictureAnchor m_anchor;
    bool m_anchorValid = true;
    CellPoint *m_point = nullptr; // the from or to point being read
    bool m_collect = false;
    std::string m_text;
    std::vector<GroupSpace> m_groups; // the group shapes open, outermost first
    int m_groupPropsDepth = 0;        // of the open group's own properties; 0 outside them
    int m_picDepth = 0;               // of the picture being read; 0 outside one
    int m_shapeDepth = 0;             // of the shape being read; 0 outside one
    int m_chartDepth = 0;             // of the graphic frame being read; 0 outside one
    ShapeParser m_shapes;
    ShapePlace m_place; // of the picture or graphic frame being read
    Chart m_chart;
    std::uint32_t m_order = 0;
    Picture m_picture;
    QString m_embed;
    bool m_hidden = false;
    std::vector<Frame> m_frames; // the alternate contents open
    std::vector<Found> m_found;
};

} // namespace

void readDrawing(const Package &package, const QString &sheetPart, const QString &relId, Sheet &sheet,
                 MediaParts &media, ReadBudget &budget, const ThemeColors &theme)
{
    std::vector<DrawingObject> objects;
    const bool read = readOrSkip(budget, [&] {
        const auto rels = readRelationships(package, sheetPart);
        const auto rel = rels.constFind(relId);
        if (rel == rels.cend() || !typeIs(rel->type, "/drawing") || !package.has(rel->target))
            return;
        objects = DrawingReader(package, rel->target, media, budget, theme).read();
    });
    if (!read)
        return;
    for (DrawingObject &object : objects) {
        if (auto *picture = std::get_if<Picture>(&object))
            sheet.pictures.push_back(std::move(*picture));
        else if (auto *shape = std::get_if<Shape>(&object))
            sheet.shapes.push_back(std::move(*shape));
        else
            sheet.charts.push_back(std::get<Chart>(std::move(object)));
    }
}

} // namespace wifv::xlsx
