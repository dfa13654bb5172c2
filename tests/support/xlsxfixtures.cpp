#include "xlsxfixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <stdexcept>
#include <xlsxwriter.h>
#include <zip.h>

namespace wifv::test {

QByteArray buildWorkbook(const std::function<void(lxw_workbook *)> &build, bool inlineStrings)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("fixture.xlsx")).toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = nullptr;
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        throw std::runtime_error("libxlsxwriter could not create the fixture");
    build(workbook);
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter could not write the fixture");
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the fixture back");
    return file.readAll();
}

QMap<QString, QByteArray> unzipParts(const QByteArray &package)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive)
        throw std::runtime_error("not a zip package");
    QMap<QString, QByteArray> parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        parts.insert(QString::fromUtf8(st.name), data);
    }
    zip_discard(archive);
    return parts;
}

QByteArray zipParts(const QMap<QString, QByteArray> &parts, const char *password)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("derived.xlsx")).toUtf8();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create a zip package");
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        zip_source_t *source = zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        const zip_int64_t index = zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        if (password)
            zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write a zip package");
    QFile file(QString::fromUtf8(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray derive(const QByteArray &package, const std::function<void(QMap<QString, QByteArray> &)> &edit)
{
    QMap<QString, QByteArray> parts = unzipParts(package);
    edit(parts);
    return zipParts(parts);
}

namespace {

std::uint32_t crc32(const QByteArray &data)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : data)
        c = table[(c ^ std::uint8_t(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// One entry as it goes into the zip file: its data already compressed.
struct RawEntry {
    QString name;
    std::uint16_t method; // 0 stored, 8 deflated
    std::uint32_t crc;
    std::uint32_t size; // inflated
    QByteArray data;
};

void put16(QByteArray &out, std::uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void put32(QByteArray &out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

QByteArray writeZip(const QList<RawEntry> &entries)
{
    QByteArray out, directory;
    for (const RawEntry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        const auto offset = std::uint32_t(out.size());
        auto common = [&](QByteArray &to) {
            put16(to, 20);     // version needed
            put16(to, 0x0800); // names in UTF-8
            put16(to, e.method);
            put16(to, 0);                        // time
            put16(to, (45 << 9) | (1 << 5) | 1); // 1 January 2025
            put32(to, e.crc);
            put32(to, std::uint32_t(e.data.size()));
            put32(to, e.size);
            put16(to, std::uint32_t(name.size()));
            put16(to, 0); // extra field
        };
        put32(out, 0x04034b50);
        common(out);
        out += name;
        out += e.data;
        put32(directory, 0x02014b50);
        put16(directory, 20); // made by
        common(directory);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += name;
    }
    const auto directoryOffset = std::uint32_t(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, std::uint32_t(entries.size()));
    put16(out, std::uint32_t(entries.size()));
    put32(out, std::uint32_t(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// Deflate bits, packed from the low bit of each byte up.
class BitWriter {
public:
    void bits(std::uint32_t value, int count) // a number, low bit first
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    void code(std::uint32_t value, int length) // a Huffman code, high bit first
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // A byte below 144, in the fixed code.
    void literal(char c)
    {
        if (std::uint8_t(c) >= 144)
            throw std::runtime_error("the bomb's content must be ASCII");
        code(0x30 + std::uint32_t(std::uint8_t(c)), 8);
    }
    bool aligned() const { return m_used == 0; }
    // Whole bytes, written when aligned().
    void append(const QByteArray &bytes) { m_out += bytes; }
    QByteArray finish()
    {
        if (m_used)
            m_out += char(m_byte);
        return m_out;
    }

private:
    void bit(std::uint32_t b)
    {
        m_byte |= std::uint8_t(b << m_used);
        if (++m_used == 8) {
            m_out += char(m_byte);
            m_byte = 0;
            m_used = 0;
        }
    }
    QByteArray m_out;
    std::uint8_t m_byte = 0;
    int m_used = 0;
};

} // namespace

QByteArray zipEntries(const QList<QPair<QString, QByteArray>> &entries)
{
    QList<RawEntry> raw;
    for (const auto &[name, data] : entries)
        raw.append({name, 0, crc32(data), std::uint32_t(data.size()), data});
    return writeZip(raw);
}

QByteArray zipBomb(const QMap<QString, QByteArray> &parts, const QString &part, const QList<BombPiece> &pieces)
{
    std::uint64_t size = 0;
    for (const BombPiece &p : pieces)
        size += std::uint64_t(p.text.size()) + p.count;
    if (size > 0xFFFFFFFFu)
        throw std::runtime_error("the bomb's content must stay under 4 GiB");
    // Matches of 258 bytes at distance 1 (13 bits each) repeat the byte
    // before them; eight of them, starting on a byte boundary, always make
    // the same 13 bytes.
    BitWriter eight;
    for (int i = 0; i < 8; ++i) {
        eight.code(0xC5, 8); // length 258
        eight.code(0, 5);    // distance 1
    }
    const QByteArray octet = eight.finish();

    // One final block in the fixed code: each fill byte once as a literal,
    // then matches to repeat it.
    BitWriter w;
    w.bits(1, 1); // last block
    w.bits(1, 2); // fixed Huffman codes
    for (const BombPiece &p : pieces) {
        for (const char c : p.text)
            w.literal(c);
        if (p.count == 0)
            continue;
        w.literal(p.fill);
        std::uint64_t left = p.count - 1;
        for (; left >= 258 && !w.aligned(); left -= 258) {
            w.code(0xC5, 8);
            w.code(0, 5);
        }
        const std::uint64_t octets = left / (258 * 8);
        w.append(octet.repeated(qsizetype(octets)));
        left -= octets * 258 * 8;
        for (; left >= 258; left -= 258) {
            w.code(0xC5, 8);
            w.code(0, 5);
        }
        for (; left > 0; --left)
            w.literal(p.fill);
    }
    w.code(0, 7); // end of block
    QList<RawEntry> raw;
    for (auto it = parts.begin(); it != parts.end(); ++it)
        if (it.key() != part)
            raw.append({it.key(), 0, crc32(it.value()), std::uint32_t(it.value().size()), it.value()});
    raw.append({part, 8, 0, std::uint32_t(size), w.finish()});
    return writeZip(raw);
}

namespace {

// How many times `pattern` occurs in `text` between `from` and `to`.
int countBetween(const QString &text, const QString &from, const QString &to, const QRegularExpression &pattern)
{
    const qsizetype start = text.indexOf(from), end = text.indexOf(to);
    if (start < 0 || end < start)
        throw std::runtime_error("section not found in the styles part");
    int n = 0;
    for (auto it = pattern.globalMatch(QStringView(text).mid(start, end - start)); it.hasNext(); it.next())
        ++n;
    return n;
}

} // namespace

QByteArray withBorderedBlanks(const QByteArray &package, const QStringList &refs)
{
    return derive(package, [&](QMap<QString, QByteArray> &parts) {
        QString styles = QString::fromUtf8(parts.value(QStringLiteral("xl/styles.xml")));
        const int border = countBetween(styles, QStringLiteral("<borders"), QStringLiteral("</borders>"),
                                        QRegularExpression(QStringLiteral("<border[ >]")));
        const int format = countBetween(styles, QStringLiteral("<cellXfs"), QStringLiteral("</cellXfs>"),
                                        QRegularExpression(QStringLiteral("<xf[ >]")));
        styles.replace(QStringLiteral("</borders>"),
                       QStringLiteral("<border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/>"
                                      "<bottom style=\"thin\"/><diagonal/></border></borders>"));
        styles.replace(QStringLiteral("</cellXfs>"),
                       QStringLiteral("<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"%1\" xfId=\"0\" "
                                      "applyBorder=\"1\"/></cellXfs>")
                           .arg(border));
        parts[QStringLiteral("xl/styles.xml")] = styles.toUtf8();

        QString sheet = QString::fromUtf8(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
        static const QRegularExpression rowNumber(QStringLiteral("\\d+$"));
        for (const QString &ref : refs) {
            const QString row = rowNumber.match(ref).captured();
            const QString cell = QStringLiteral("<c r=\"%1\" s=\"%2\"/>").arg(ref).arg(format);
            const QRegularExpression rowStart(QStringLiteral("<row r=\"%1\"[^>]*?(/?)>").arg(row));
            const QRegularExpressionMatch m = rowStart.match(sheet);
            if (m.hasMatch()) {
                // Cells of a row are read in any order: the new one goes first.
                if (m.captured(1).isEmpty())
                    sheet.insert(m.capturedEnd(), cell);
                else
                    sheet.replace(m.capturedStart(), m.capturedLength(),
                                  m.captured().chopped(2) + u'>' + cell + QStringLiteral("</row>"));
                continue;
            }
            // A new row, before the first row after it.
            qsizetype at = sheet.indexOf(QStringLiteral("</sheetData>"));
            static const QRegularExpression anyRow(QStringLiteral("<row r=\"(\\d+)\""));
            for (auto it = anyRow.globalMatch(sheet); it.hasNext();) {
                const auto r = it.next();
                if (r.captured(1).toInt() > row.toInt()) {
                    at = r.capturedStart();
                    break;
                }
            }
            if (at < 0)
                throw std::runtime_error("the sheet has no sheetData to put cells in");
            sheet.insert(at, QStringLiteral("<row r=\"%1\">%2</row>").arg(row, cell));
        }
        parts[QStringLiteral("xl/worksheets/sheet1.xml")] = sheet.toUtf8();
    });
}

} // namespace wifv::test
