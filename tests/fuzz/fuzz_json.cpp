// The invoice document's JSON text: the bytes are UTF-16 code units of a
// text, put in the header and line cells of an invoice sheet, and their
// UTF-8 form, as the workbook's pool may hold it, in another. The document
// must parse with a strict JSON parser (nlohmann/json; Qt's own drops
// U+FEFF inside strings), give back the texts, where every unpaired
// surrogate has become U+FFFD, and be byte for byte the tests' own reading
// written by its own escaping.
#include "invoice.h"
#include "invoiceoracle.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

QString expectedBack(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else {
            out += c.isSurrogate() ? QChar(0xFFFD) : c;
        }
    }
    return out;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An invoice sheet with `text` in B22 (after "N"), B26, C26 and E26, the
// raw bytes in D26, and `half` in A17's place of the company code.
wifv::Workbook invoiceOf(const QString &text, const QString &half, std::string_view bytes)
{
    wifv::Workbook book = wifv::Workbook::initial();
    wifv::Sheet &sheet = book.sheets.at(size_t(book.activeSheet));
    auto put = [&](std::uint32_t row, std::uint32_t column, std::uint32_t string) {
        wifv::Cell cell;
        cell.kind = wifv::CellKind::Text;
        cell.text = string;
        sheet.set(row, column, cell);
    };
    put(7, 0, book.addString(QStringLiteral("4417209583")));
    put(16, 0, book.addString(half));
    put(24, 0, book.addString(QStringLiteral("Reservation №")));
    put(21, 1, book.addString(u'N' + text));
    put(22, 1, book.addString(QStringLiteral("D")));
    put(25, 0, book.addString(QStringLiteral("R")));
    put(25, 1, book.addString(text));
    put(25, 2, book.addString(text));
    put(25, 3, book.strings.add(bytes));
    put(25, 4, book.addString(text));
    put(26, 0, book.addString(QStringLiteral("Grand TOTAL")));
    return book;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    const QString half = text.left(text.size() / 2);
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    const wifv::RegionalSettings regional{u',', QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};
    const wifv::Workbook book = invoiceOf(text, half, bytes);
    const QByteArray document = wifv::invoiceDocument(book, regional);
    const auto oracle = wifv::test::oracleInvoice(book, regional);
    check(document == wifv::test::oracleJson(oracle).toUtf8());

    // Throws, and so fails, on invalid JSON.
    const auto doc = nlohmann::json::parse(document.begin(), document.end());
    const std::string back = expectedBack(text).toStdString();
    check(doc.is_object() && doc.size() == 5 && doc["cuiVintra"] == "4417209583" && doc["nrFact"] == "N" + back &&
          doc["poz"].size() == 1 && doc["poz"][0]["client"] == back && doc["poz"][0]["tour"] == back &&
          doc["poz"][0]["pret"] == back && doc["poz"][0]["data_sf_tour"].is_string());
    return 0;
}
