#include "hyperlinks.h"

#include "workbook.h"

#include <QUrl>

#include <algorithm>

namespace wifv {

namespace {

struct Position {
    std::uint32_t row = 0, column = 0;
};

// "B5" or "$B$5" (letters in either case) to a 0-based position within the
// sheet's limits.
std::optional<Position> parseCell(QStringView text)
{
    qsizetype at = 0;
    auto skipDollar = [&] {
        if (at < text.size() && text[at] == u'$')
            ++at;
    };
    skipDollar();
    std::uint64_t column = 0, row = 0;
    const qsizetype letters = at;
    for (; at < text.size() && text[at].isLetter() && text[at].unicode() < 128; ++at) {
        column = column * 26 + std::uint64_t(text[at].toUpper().unicode() - u'A' + 1);
        if (column > kSheetColumns)
            return std::nullopt;
    }
    if (at == letters)
        return std::nullopt;
    skipDollar();
    const qsizetype digits = at;
    for (; at < text.size() && text[at].isDigit() && text[at].unicode() < 128; ++at) {
        row = row * 10 + std::uint64_t(text[at].unicode() - u'0');
        if (row > kSheetRows)
            return std::nullopt;
    }
    if (at == digits || at != text.size() || row == 0)
        return std::nullopt;
    return Position{std::uint32_t(row - 1), std::uint32_t(column - 1)};
}

// "B5" or "B5:D9", either corner first.
std::optional<CellRange> parseRange(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    const auto first = parseCell(colon < 0 ? text : text.left(colon));
    const auto last = colon < 0 ? first : parseCell(text.mid(colon + 1));
    if (!first || !last)
        return std::nullopt;
    return CellRange{std::min(first->row, last->row), std::min(first->column, last->column),
                     std::max(first->row, last->row), std::max(first->column, last->column)};
}

// A location split into its sheet's name (empty when it names none; a
// quoted name unquoted) and what follows the '!'; none when a quoted name
// is not closed or not followed by '!'.
std::optional<std::pair<QString, QString>> splitSheet(QStringView location)
{
    if (location.startsWith(u'\'')) {
        QString name;
        for (qsizetype at = 1; at < location.size(); ++at) {
            if (location[at] != u'\'') {
                name += location[at];
            } else if (at + 1 < location.size() && location[at + 1] == u'\'') {
                name += u'\'';
                ++at;
            } else {
                if (at + 1 >= location.size() || location[at + 1] != u'!')
                    return std::nullopt;
                return std::pair{name, location.mid(at + 2).toString()};
            }
        }
        return std::nullopt;
    }
    const qsizetype bang = location.lastIndexOf(u'!');
    if (bang < 0)
        return std::pair{QString(), location.toString()};
    return std::pair{location.left(bang).toString(), location.mid(bang + 1).toString()};
}

int sheetNamed(const Workbook &book, const QString &name)
{
    for (size_t i = 0; i < book.sheets.size(); ++i)
        if (!book.sheets[i].chart && book.sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A defined name of sheet `sheet`, else one of the whole workbook.
const DefinedName *nameOf(const Workbook &book, int sheet, const QString &name)
{
    const DefinedName *global = nullptr;
    for (const DefinedName &defined : book.names) {
        if (defined.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (defined.sheet == sheet)
            return &defined;
        if (defined.sheet < 0)
            global = &defined;
    }
    return global;
}

std::optional<LinkPlace> placeOf(const Workbook &book, int fromSheet, QStringView location, bool viaName)
{
    location = location.trimmed();
    if (location.startsWith(u'#'))
        location = location.mid(1);
    if (location.startsWith(u'='))
        location = location.mid(1);
    const auto split = splitSheet(location);
    if (!split)
        return std::nullopt;
    const auto &[sheetName, rest] = *split;
    const int sheet = sheetName.isEmpty() ? fromSheet : sheetNamed(book, sheetName);
    if (sheet < 0 || size_t(sheet) >= book.sheets.size() || book.sheets[size_t(sheet)].chart)
        return std::nullopt;
    if (const auto range = parseRange(rest))
        return LinkPlace{sheet, *range};
    // A name stands for a reference; one naming another name is not followed.
    if (viaName)
        return std::nullopt;
    if (const DefinedName *name = nameOf(book, sheet, rest))
        return placeOf(book, name->sheet < 0 ? sheet : name->sheet, name->formula, true);
    return std::nullopt;
}

} // namespace

LinkKind linkKind(const Hyperlink &link)
{
    if (link.target.isEmpty())
        return link.location.trimmed().isEmpty() ? LinkKind::Unsafe : LinkKind::Place;
    const QUrl url(link.target.trimmed());
    if (!url.isValid())
        return LinkKind::Unsafe;
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return LinkKind::Web;
    if (scheme == u"mailto" && !url.path().isEmpty())
        return LinkKind::Mail;
    return LinkKind::Unsafe;
}

QString linkAddress(const Hyperlink &link)
{
    if (link.target.isEmpty())
        return link.location;
    if (link.location.isEmpty())
        return link.target;
    return link.target + u'#' + link.location;
}

std::optional<LinkPlace> linkPlace(const Workbook &book, int fromSheet, const QString &location)
{
    return placeOf(book, fromSheet, location, false);
}

const Hyperlink *Hyperlinks::at(std::uint32_t row, std::uint32_t column) const
{
    // The links starting at or before the cell; walking back from the last
    // of them stops where none before can reach down to the row.
    auto end = std::upper_bound(m_links.begin(), m_links.end(), std::pair{row, column},
                                [](const std::pair<std::uint32_t, std::uint32_t> &at, const Hyperlink &link) {
                                    return at < std::pair{link.range.firstRow, link.range.firstColumn};
                                });
    for (auto i = size_t(end - m_links.begin()); i > 0 && m_reach[i - 1] >= row; --i)
        if (m_links[i - 1].range.contains(row, column))
            return &m_links[i - 1];
    return nullptr;
}

void Hyperlinks::assign(std::vector<Hyperlink> links)
{
    std::stable_sort(links.begin(), links.end(), [](const Hyperlink &a, const Hyperlink &b) {
        return std::pair{a.range.firstRow, a.range.firstColumn} < std::pair{b.range.firstRow, b.range.firstColumn};
    });
    m_links = std::move(links);
    m_reach.resize(m_links.size());
    std::uint32_t reach = 0;
    for (size_t i = 0; i < m_links.size(); ++i)
        m_reach[i] = reach = std::max(reach, m_links[i].range.lastRow);
}

} // namespace wifv
