#pragma once

#include "xlsxreader.h"

#include <QHash>
#include <QString>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// The package of an .xlsx workbook: its zip entries, part names,
// relationships and content types, and the budget that bounds what one load
// may inflate and hold.
namespace wifv::xlsx {

// The longest text one cell or shared string may hold, far above any real
// workbook's: it keeps a hostile part from piling up memory before the
// inflated bytes reach their limit.
constexpr size_t kLongestText = size_t(16) << 20;

// The failures of a load, each with its message.
[[noreturn]] void unsupported();
[[noreturn]] void damaged(const QString &part, const QString &what);
// What a file wrote, for a message: its first 40 characters, then "…" when
// there is more.
QString excerpt(std::string_view written);
[[noreturn]] void tooLarge(const QString &why);

// What one load may still inflate and hold: the bytes inflated from every
// part and the cells of every sheet count against the workbook's limits.
class ReadBudget {
public:
    explicit ReadBudget(const ReadLimits &limits) : m_limits(limits) {}

    // Counts `bytes` just inflated from `part`; past the limit the load
    // fails as too large.
    void inflated(std::uint64_t bytes, const QString &part);
    // Whether the bytes inflated went past the limit: a failure then is the
    // workbook's size, whatever part it came from.
    bool spent() const { return m_inflated > m_limits.inflatedBytes; }

    // The cells the next sheet may hold, and the cells it did hold.
    size_t cellsLeft() const { return m_limits.cells - std::min(m_limits.cells, m_cells); }
    void cellsRead(size_t cells) { m_cells += cells; }
    [[noreturn]] void tooManyCells() const;

private:
    ReadLimits m_limits;
    std::uint64_t m_inflated = 0;
    size_t m_cells = 0;
};

struct ZipArchiveDeleter {
    void operator()(zip_t *z) const noexcept { zip_discard(z); }
};
struct ZipFileDeleter {
    void operator()(zip_file_t *f) const noexcept { zip_fclose(f); }
};

class Package {
public:
    // Opens the package in `bytes` (which must outlive it); what it inflates
    // counts against `budget`.
    Package(const QByteArray &bytes, ReadBudget &budget);

    bool has(const QString &part) const { return locate(part).has_value(); }

    // A part's entry; none when the package has no such part. Two entries of
    // one name make the package damaged: which one is meant is unknowable.
    std::optional<zip_uint64_t> locate(const QString &part) const;

    // A part's inflated bytes, read in pieces. They are counted as they
    // come (a declared size may lie): a part larger than any workbook's is
    // refused before it is inflated further.
    class Reader {
    public:
        Reader(zip_t *zip, std::optional<zip_uint64_t> index, const QString &part, ReadBudget &budget);
        // Fills `buffer` with up to `size` bytes; 0 at the end of the part.
        size_t read(void *buffer, size_t size);

    private:
        QString m_part;
        std::unique_ptr<zip_file_t, ZipFileDeleter> m_file;
        ReadBudget &m_budget;
    };
    Reader open(const QString &part) const { return Reader(m_zip.get(), locate(part), part, m_budget); }
    // What the package's reads have spent: a failure once it is spent is the
    // workbook's size, which no part may pass over.
    const ReadBudget &budget() const { return m_budget; }

private:
    static constexpr zip_uint64_t kTwice = ~zip_uint64_t(0);

    void openArchive(const QByteArray &bytes);

    ReadBudget &m_budget;
    std::unique_ptr<zip_t, ZipArchiveDeleter> m_zip;
    QHash<QString, zip_uint64_t> m_entries; // by part key, kTwice for a name given twice
};

// --- relationships and content types ------------------------------------------

struct Relationship {
    QString type;
    QString target; // resolved part name
    int order = 0;  // its place in the relationships part
};

// The relationships of a part, by id; a part without them has none, unless
// they are `required`: then the package is damaged.
QHash<QString, Relationship> readRelationships(const Package &package, const QString &part, bool required = false);

inline bool typeIs(const QString &type, const char *suffix)
{
    return type.endsWith(QLatin1String(suffix));
}

// The first relationship, in the order written, whose type ends in `suffix`
// and whose target the package holds; none when there is none. A part has
// one styles, shared strings or theme part: where a file names more, the
// first counts, whatever order the table keeps them in.
const Relationship *firstOfType(const Package &package, const QHash<QString, Relationship> &rels, const char *suffix);

// A relationship target resolved against the part that names it.
QString resolveTarget(const QString &fromPart, const QString &target);

// The part that holds the workbook, found through the package
// relationships or, without them, the content types; empty when the package
// names none.
QString findWorkbookPart(const Package &package);

} // namespace wifv::xlsx
