/*
 * Opens an .xlsx package from memory with libzip and builds a table of its entries under
 * case-folded names. It then locates parts and streams their inflated bytes, counting each piece
 * against the load's ReadBudget. It also resolves relationship targets and reads the relationships
 * and content types that lead to the workbook part. The failure helpers throw Error with a message
 * for the user. Out-of-memory reports from libzip or Expat become std::bad_alloc instead.
 */
#include "xlsxpackage.h"

#include "errors.h"
#include "xlsxxml.h"

#include <QStringList>

#include <cstring>

namespace wifv::xlsx {

void unsupported()
{
    throw Error(QStringLiteral("Unsupported document format"));
}

QString excerpt(std::string_view written)
{
    // At most 4 * 40 = 160 bytes are decoded, since 40 characters of UTF-8 take at most four bytes
    // each.
    constexpr qsizetype kLongest = 40;
    // Only the start is decoded: a value may be megabytes long.
    QString text = QString::fromUtf8(written.data(), qsizetype(std::min<size_t>(written.size(), 4 * kLongest)));
    // More than 160 bytes written always earns the ellipsis, even when the decoded start fits in
    // 40 units.
    if (text.size() > kLongest || written.size() > size_t(4 * kLongest)) {
        text.truncate(kLongest);
        // Cutting at 40 UTF-16 units may split a surrogate pair. The lone high half is dropped.
        if (text.back().isHighSurrogate())
            text.chop(1);
        text += u'\u2026';
    }
    return text;
}

void damaged(const QString &part, const QString &what)
{
    throw Error(QStringLiteral("The workbook is damaged: %1 (part %2)").arg(what, part));
}

void tooLarge(const QString &why)
{
    throw Error(QStringLiteral("The workbook is too large to load: ") + why);
}

// --- budget --------------------------------------------------------------------

void ReadBudget::inflated(std::uint64_t bytes, const QString &part)
{
    // The running total covers every part of the load, not just this one. The limit shows in MiB
    // through the shift by 20.
    m_inflated += bytes;
    if (m_inflated > m_limits.inflatedBytes)
        tooLarge(QStringLiteral("its parts inflate to more than %1 MiB (part %2)")
                     .arg(m_limits.inflatedBytes >> 20)
                     .arg(part));
}

void ReadBudget::tooManyCells() const
{
    tooLarge(QStringLiteral("it holds more than %1 cells").arg(m_limits.cells));
}

// --- package -------------------------------------------------------------------

namespace {

// A part name in the entry table's form: slashes for backslashes (as some
// zip tools write them), ASCII letters in lower case (part names compare
// without regard to ASCII letter case).
QString key(QString name)
{
    // Only ASCII letters fold, so names differing in non-ASCII case remain distinct keys.
    for (QChar &c : name) {
        if (c == u'\\')
            c = u'/';
        else if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return name;
}

} // namespace

Package::Package(const QByteArray &bytes, ReadBudget &budget) : m_budget(budget)
{
    openArchive(bytes);
    // Every entry goes into one table under its key, built once.
    const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // ZIP_FL_ENC_GUESS asks libzip to guess the name's encoding. Entries without a name are
        // left out of the table.
        const char *name = zip_get_name(m_zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name)
            continue;
        const QString k = key(QString::fromUtf8(name));
        const auto it = m_entries.find(k);
        // A second entry whose key matches an earlier one, such as "xl/Workbook.xml" beside
        // "xl/workbook.xml", marks the key kTwice. Looking it up then fails as damaged.
        if (it == m_entries.end())
            m_entries.insert(k, zip_uint64_t(i));
        else
            it.value() = kTwice;
    }
}

void Package::openArchive(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The last argument, 0, tells libzip not to free `bytes`, which is why they must outlive the
    // package.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        unsupported();
    }
    // The error code is read before zip_error_fini releases the error.
    m_zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!m_zip) {
        // On failure zip_open_from_source leaves the source to its caller, so it is freed here.
        zip_source_free(source);
        if (code == ZIP_ER_MEMORY)
            throw std::bad_alloc();
        unsupported();
    }
}

std::optional<zip_uint64_t> Package::locate(const QString &part) const
{
    const auto it = m_entries.find(key(part));
    if (it == m_entries.end())
        return std::nullopt;
    if (it.value() == kTwice)
        damaged(part, QStringLiteral("the package holds two entries of this name"));
    return it.value();
}

Package::Reader::Reader(zip_t *zip, std::optional<zip_uint64_t> index, const QString &part, ReadBudget &budget)
    : m_part(part), m_budget(budget)
{
    // A missing index means locate found no entry, so the part is reported missing.
    if (!index)
        damaged(part, QStringLiteral("the part is missing"));
    m_file.reset(zip_fopen_index(zip, *index, 0));
    if (!m_file) {
        const int code = zip_error_code_zip(zip_get_error(zip));
        // These codes come from encrypted entries, which are reported as an unsupported format
        // rather than damage.
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD)
            unsupported(); // an encrypted package
        if (code == ZIP_ER_MEMORY)
            throw std::bad_alloc();
        damaged(part, QString::fromUtf8(zip_strerror(zip)));
    }
}

size_t Package::Reader::read(void *buffer, size_t size)
{
    const zip_int64_t n = zip_fread(m_file.get(), buffer, size);
    if (n < 0) {
        if (zip_error_code_zip(zip_file_get_error(m_file.get())) == ZIP_ER_MEMORY)
            throw std::bad_alloc();
        damaged(m_part, QString::fromUtf8(zip_file_strerror(m_file.get())));
    }
    // Each piece is counted as soon as it is inflated. A part past the limit throws here, partway
    // through, before more of it is inflated.
    m_budget.inflated(std::uint64_t(n), m_part);
    return size_t(n);
}

// --- XML -------------------------------------------------------------------------

const char *attribute(Attributes attrs, std::string_view name, bool prefixed)
{
    // attrs alternates names and values and ends with a null name, in the Expat convention.
    for (int i = 0; attrs[i]; i += 2) {
        const char *colon = std::strchr(attrs[i], ':');
        // Namespace declarations (xmlns:x) are never attributes of the element.
        if (colon && std::string_view(attrs[i], size_t(colon - attrs[i])) == "xmlns")
            continue;
        // Prefixed attributes match only when `prefixed` is set, and then by local name. With
        // `prefixed` set, "r:id" answers to "id".
        if ((colon != nullptr) == prefixed && localName(attrs[i]) == name)
            return attrs[i + 1];
    }
    return nullptr;
}

void xmlFailed(XML_Parser parser, const QString &part, bool doctype)
{
    if (XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY)
        throw std::bad_alloc();
    const QString reason = doctype ? QStringLiteral("a document type declaration is not allowed")
                                   : QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
    // The line comes from the parser at the failure, so the message points to where parsing
    // stopped.
    damaged(part, QStringLiteral("invalid XML at line %1: %2").arg(XML_GetCurrentLineNumber(parser)).arg(reason));
}

// --- relationships and content types ------------------------------------------

namespace {

QString folderOf(const QString &part)
{
    // "xl/worksheets/sheet1.xml" gives "xl/worksheets/". A name without a slash lies at the root
    // and gives an empty folder.
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

} // namespace

QString resolveTarget(const QString &fromPart, const QString &target)
{
    // A leading slash makes the target relative to the package root. Otherwise it is relative to
    // the naming part's folder.
    QString path = target.startsWith(u'/') ? target.mid(1) : folderOf(fromPart) + target;
    QStringList out;
    for (const QString &piece : path.split(u'/')) {
        // A ".." above the root has nothing to remove and is dropped. From
        // "xl/worksheets/sheet1.xml", "../comments1.xml" resolves to "xl/comments1.xml".
        if (piece == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (!piece.isEmpty() && piece != u".") {
            out << piece;
        }
    }
    return out.join(u'/');
}

QHash<QString, Relationship> readRelationships(const Package &package, const QString &part, bool required)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part gives the package's
    // "_rels/.rels".
    const QString rels =
        folderOf(part) + QStringLiteral("_rels/") + part.mid(folderOf(part).size()) + QStringLiteral(".rels");
    QHash<QString, Relationship> out;
    if (!package.has(rels)) {
        if (required)
            damaged(rels, QStringLiteral("the part is missing"));
        return out;
    }
    XmlPart xml;
    xml.onStart = [&](std::string_view name, Attributes a) {
        if (name != "Relationship")
            return;
        const char *id = attribute(a, "Id");
        const char *type = attribute(a, "Type");
        const char *target = attribute(a, "Target");
        const char *mode = attribute(a, "TargetMode");
        // External targets are left out, since they name no part inside the package.
        if (!id || !target || (mode && std::string_view(mode) == "External"))
            return;
        // order is the table's size at insertion, which keeps the written order even though QHash
        // iterates in no fixed order.
        out.insert(QString::fromUtf8(id), {QString::fromUtf8(type ? type : ""),
                                           resolveTarget(part, QString::fromUtf8(target)), int(out.size())});
    };
    xml.parse(package, rels);
    return out;
}

const Relationship *firstOfType(const Package &package, const QHash<QString, Relationship> &rels, const char *suffix)
{
    const Relationship *first = nullptr;
    // Relationships whose target is absent from the package are passed over, so a later one of the
    // same type can still be chosen.
    for (const Relationship &r : rels)
        if (typeIs(r.type, suffix) && package.has(r.target) && (!first || r.order < first->order))
            first = &r;
    return first;
}

namespace {

// The workbook part the content types name; empty when they name none or
// cannot be read.
QString workbookByContentType(const Package &package)
{
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    QString found;
    if (!package.has(contentTypes))
        return found;
    XmlPart xml;
    xml.onStart = [&](std::string_view name, Attributes a) {
        const char *type = attribute(a, "ContentType");
        const char *partName = attribute(a, "PartName");
        // Only the first Override naming a workbook or template main part is taken.
        if (name == "Override" && type && partName && found.isEmpty() &&
            (std::strstr(type, "spreadsheetml.sheet.main+xml") || std::strstr(type, "spreadsheetml.template.main+xml")))
            found = resolveTarget(QString(), QString::fromUtf8(partName));
    };
    try {
        xml.parse(package, contentTypes);
    } catch (const Error &) {
        // A content types part that cannot be parsed names no workbook, rather than failing the
        // load.
        return {};
    }
    return found;
}

} // namespace

QString findWorkbookPart(const Package &package)
{
    const auto root = readRelationships(package, QString()); // _rels/.rels
    // The package relationships are tried first. Content types are the fallback when they name no
    // existing officeDocument target.
    if (const Relationship *r = firstOfType(package, root, "/officeDocument"))
        return r->target;
    // Without package relationships, the content types name the workbook.
    const QString found = workbookByContentType(package);
    return package.has(found) ? found : QString();
}

} // namespace wifv::xlsx
