#include "xlsxhyperlinks.h"

#include "errors.h"
#include "workbook.h"
#include "xlsxvalues.h"

#include <QHash>

#include <algorithm>
#include <string>

namespace wifv::xlsx {

namespace {

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// The targets of the hyperlink relationships of `part`, by id, external
// ones included; none when the part has no relationships or they cannot be
// read.
QHash<QString, QString> linkTargets(const Package &package, const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/') + 1;
    const QString rels = part.left(slash) + QStringLiteral("_rels/") + part.mid(slash) + QStringLiteral(".rels");
    QHash<QString, QString> targets;
    if (!package.has(rels))
        return targets;
    XmlPart xml;
    xml.onStart = [&](std::string_view name, Attributes a) {
        const char *id = attribute(a, "Id"), *type = attribute(a, "Type"), *target = attribute(a, "Target");
        if (name == "Relationship" && id && type && target && std::string_view(type).ends_with("/hyperlink"))
            targets.insert(QString::fromUtf8(id), QString::fromUtf8(target));
    };
    try {
        xml.parse(package, rels);
    } catch (const Error &) {
        // What was read before the fault is kept, unless the fault is the
        // workbook's size.
        if (package.budget().spent())
            throw;
    }
    return targets;
}

} // namespace

void HyperlinkReader::start(Attributes attrs)
{
    if (m_found.size() >= kMostLinks)
        return;
    const char *ref = attribute(attrs, "ref");
    if (!ref)
        return;
    // "B5" or "B5:D9"; either corner may come first.
    const std::string_view whole(ref);
    const size_t colon = whole.find(':');
    const std::string first(whole.substr(0, colon));
    const std::string last(colon == std::string_view::npos ? first : std::string(whole.substr(colon + 1)));
    std::uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!parseReference(first.c_str(), r1, c1) || !parseReference(last.c_str(), r2, c2))
        return;
    const char *relationship = attribute(attrs, "id", true);
    m_found.push_back({std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2), text(relationship),
                       text(attribute(attrs, "location")), text(attribute(attrs, "display")),
                       text(attribute(attrs, "tooltip"))});
}

void HyperlinkReader::finish(const Package &package, const QString &part, Sheet &sheet)
{
    if (m_found.empty())
        return;
    const bool related =
        std::any_of(m_found.begin(), m_found.end(), [](const Found &found) { return !found.relationship.isEmpty(); });
    const QHash<QString, QString> targets = related ? linkTargets(package, part) : QHash<QString, QString>();
    std::vector<Hyperlink> links;
    links.reserve(m_found.size());
    for (Found &found : m_found) {
        Hyperlink link{{found.firstRow, found.firstColumn, found.lastRow, found.lastColumn},
                       targets.value(found.relationship),
                       std::move(found.location),
                       std::move(found.display),
                       std::move(found.tooltip)};
        // A link that leads nowhere is no link.
        if (!link.target.isEmpty() || !link.location.isEmpty())
            links.push_back(std::move(link));
    }
    m_found.clear();
    sheet.hyperlinks.assign(std::move(links));
}

} // namespace wifv::xlsx
