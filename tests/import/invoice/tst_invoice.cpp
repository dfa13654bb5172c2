#include "errors.h"
#include "failure.h"
#include "invoice.h"
#include "invoicefixture.h"
#include "invoicejson.h"
#include "invoiceoracle.h"
#include "unicodetext.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <xlsxwriter.h>

using namespace wifv;
using namespace wifv::test;

namespace {

const RegionalSettings kRegional{u',', QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};

// The program's document of a written workbook of those cells.
QString documentOf(const InvoiceCells &cells)
{
    return QString::fromUtf8(invoiceDocument(readXlsx(invoiceWorkbook(cells)), kRegional));
}

QJsonObject parsed(const QString &document)
{
    return QJsonDocument::fromJson(document.toUtf8()).object();
}

// Texts that need every kind of care in the document, none of them the
// marker; control characters that XML cannot hold are written escaped.
const char *const kOddTexts[] = {
    "plain",
    "",
    "quote \" backslash \\ slash /",
    "tab\tline\ncarriage\rform_x000C_back_x0008_",
    "_x0001_ _x001F_ \x7F",
    "ș ă № € Ţ",
    "😀 outside the BMP 𝄞",
    "_xFEFF_ byte order mark first, then in the middle: \xEF\xBB\xBF.",
    "_xD800_ an escaped lone surrogate",
    "_x0000_ an escaped zero",
    "<&> '",
    "VKN: 1234",
    "_xFFFF_ non-character",
};

// Prices in the General format: plain, scientific, signs, the smallest.
const double kOddNumbers[] = {0, 1234.5, -0.5, 0.1 + 0.2, 1e15, 123456789012345.6, 1e-5, 0.0001, -1e300, 5e-324, 99};

// A written 10,000-line invoice of odd texts, numbers and dates, then
// edited as the view edits it: typed texts (lone surrogates in them),
// bordered cells without a value, and the cell kinds a writer can leave
// (logicals, errors, formulas and their results, times, dates out of range,
// bytes that are not UTF-8).
Workbook oddInvoice()
{
    constexpr int kLines = 10000;
    InvoiceCells cells = validInvoice();
    cells["A17"] = QStringLiteral("VKN: RO \"1\"/\\ ș😀");
    cells["B22"] = QStringLiteral("N\t/1");
    cells["B23"] = QDateTime(QDate(2025, 7, 28), QTime(13, 5, 7));
    for (auto it = cells.begin(); it != cells.end();)
        it = it.value().toString().contains(u"Grand TOTAL") ? cells.erase(it) : std::next(it);
    const int n = int(std::size(kOddTexts));
    for (int i = 0; i < kLines; ++i) {
        const QString row = QString::number(26 + i);
        cells["A" + row] = QString::fromUtf8(kOddTexts[i % n]) + QString::number(i);
        cells["B" + row] = QString::fromUtf8(kOddTexts[(i * 7 + 3) % n]);
        cells["C" + row] = QString::fromUtf8(kOddTexts[(i * 3 + 1) % n]);
        cells["D" + row] = QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60, i % 5 ? 0 : 59));
        cells["E" + row] = kOddNumbers[size_t(i) % std::size(kOddNumbers)];
    }
    cells["A" + QString::number(26 + kLines)] = QStringLiteral("Grand TOTAL");
    Workbook book = readXlsx(invoiceWorkbook(cells));
    Sheet &sheet = book.sheets.at(size_t(book.activeSheet));
    const std::uint16_t bordered = sheet.cell(25, 0)->style;
    const std::uint16_t time = book.addStyle(QStringLiteral("hh:mm:ss"));
    const std::uint16_t date = book.addStyle(QStringLiteral("dd/mm/yyyy hh:mm"));
    const std::uint32_t typed = book.addString(QStringLiteral("typed ") + QChar(0xD800) + u'x' + QChar(0xDFFF) +
                                               QStringLiteral("😀") + QChar(0xDBFF));
    const std::uint32_t notUtf8 = book.strings.add(std::string_view("bytes \xC3( \xED\xA0\x80 \xF5\x80 \xE2\x82"));
    const std::uint32_t error = book.strings.add(std::string_view("#N/A"));
    using namespace std::string_view_literals;
    const std::uint32_t nul = book.strings.add("\xEF\xBB\xBF\xEF\xBB\xBF"
                                               "a NUL \0 within"sv);
    auto cell = [](CellKind kind, std::uint16_t style, double number = 0, std::uint32_t text = 0,
                   ResultKind result = ResultKind::None) {
        return Cell{kind, result, style, text, number};
    };
    const Cell edits[] = {
        cell(CellKind::Text, bordered, 0, typed),
        cell(CellKind::Empty, bordered),
        cell(CellKind::Text, 0, 0, notUtf8),
        cell(CellKind::Logical, 0, 1),
        cell(CellKind::Text, bordered, 0, nul),
        cell(CellKind::Logical, bordered, 0),
        cell(CellKind::Error, 0, 0, error),
        cell(CellKind::Formula, 0, 0, typed, ResultKind::Text),
        cell(CellKind::Formula, 0, 0, error, ResultKind::Error),
        cell(CellKind::Formula, 0, 2.5e-7, 0, ResultKind::Number),
        cell(CellKind::Formula, 0, 1, 0, ResultKind::Logical),
        cell(CellKind::Formula, 0, 0, 0, ResultKind::None),
        cell(CellKind::Number, time, 0.999999),
        cell(CellKind::Number, time, -1.25),
        cell(CellKind::Number, date, -1),
        cell(CellKind::Number, date, 3e6),
        cell(CellKind::Number, date, 45000.5),
        cell(CellKind::Number, date, 45000.99999999),
    };
    for (std::uint32_t row = 25, k = 0; row < 25 + kLines; row += 11, ++k)
        sheet.set(row, (row / 11) % 5, edits[k % std::size(edits)]);
    sheet.remove(40, 2); // a cell missing altogether
    return book;
}

// Where two documents first differ, with the text around it.
QByteArray firstDifference(const QByteArray &a, const QByteArray &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "at byte " + QByteArray::number(i) + ": " + a.mid(std::max<qsizetype>(0, i - 40), 80) + " | " +
           b.mid(std::max<qsizetype>(0, i - 40), 80);
}

// A small invoice written by libxlsxwriter whose cell (row, column) holds
// the pieces as one text: formatted in parts (bold, red, superscript in
// turn) or plain; shared or inline. Cells are written row by row, as the
// writer's inline mode needs them.
QByteArray invoiceWithText(int row, int column, const QStringList &pieces, bool formatted, bool inlined)
{
    struct Text {
        int row, column;
        const char *text;
    };
    static const Text kTexts[] = {{7, 0, "VKN: 4417209583"}, {16, 0, "VKN: RO1"},      {21, 1, "N-1"},
                                  {22, 1, "28.07.2025"},     {24, 0, "Reservation №"}, {25, 0, "R-1"},
                                  {25, 1, "Client"},         {25, 2, "A/B"},           {25, 3, "T"},
                                  {26, 0, "Grand TOTAL"}};
    return buildWorkbook(
        [&](lxw_workbook *wb) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, "Factura");
            lxw_format *formats[] = {workbook_add_format(wb), workbook_add_format(wb), workbook_add_format(wb)};
            format_set_bold(formats[0]);
            format_set_font_color(formats[1], 0xE00000);
            format_set_font_script(formats[2], LXW_FONT_SUPERSCRIPT);
            std::vector<QByteArray> utf8;
            std::vector<lxw_rich_string_tuple> tuples;
            for (const QString &piece : pieces)
                utf8.push_back(piece.toUtf8());
            for (size_t i = 0; i < utf8.size(); ++i)
                tuples.push_back({formats[i % std::size(formats)], utf8[i].data()});
            std::vector<lxw_rich_string_tuple *> rich;
            for (lxw_rich_string_tuple &t : tuples)
                rich.push_back(&t);
            rich.push_back(nullptr);
            const QByteArray joined = pieces.join("").toUtf8();
            for (const Text &t : kTexts) {
                const auto r = lxw_row_t(t.row);
                const auto c = lxw_col_t(t.column);
                if (t.row != row || t.column != column)
                    worksheet_write_string(ws, r, c, t.text, nullptr);
                else if (formatted)
                    worksheet_write_rich_string(ws, r, c, rich.data(), nullptr);
                else
                    worksheet_write_string(ws, r, c, joined.constData(), nullptr);
                if (t.row == 25 && t.column == 3)
                    worksheet_write_number(ws, 25, 4, 12.5, nullptr);
            }
        },
        inlined);
}

} // namespace

class TestInvoice : public QObject {
    Q_OBJECT
private slots:
    void validInvoiceDocument();
    void checks_data();
    void checks();
    void lines_data();
    void lines();
    void lineDates_data();
    void lineDates();
    void thirdSheetActiveIsRead();
    void clearedViewFailsAtTheFiscalCode();
    void exampleDocument();
    void jsonEscapes_data();
    void jsonEscapes();
    void prefixRemoval_data();
    void prefixRemoval();
    void borderedEmptyCells_data();
    void borderedEmptyCells();
    void documentFromTheSheet_data();
    void documentFromTheSheet();
    void documentFromTheSheetChecks_data();
    void documentFromTheSheetChecks();
    void textFormattedInPartsReadsAsItsCharacters_data();
    void textFormattedInPartsReadsAsItsCharacters();
};

void TestInvoice::validInvoiceDocument()
{
    QCOMPARE(documentOf(validInvoice()),
             QString("{\"cuiVintra\":\"4417209583\",\"cuiEu\":\"RO1234567\",\"dataFact\":\"28.07.2025\","
                     "\"nrFact\":\"VNT-2025-0042\",\"poz\":["
                     "{\"com_int\":\"R-1001\",\"client\":\"Ioana Ștefănescu\",\"tour\":\"Istanbul \\/ Cappadocia\","
                     "\"data_sf_tour\":\"01.08.2025\",\"pret\":\"1234,5\"},"
                     "{\"com_int\":\"R-1002\",\"client\":\"Mihai \\\"Mișu\\\" Pop\",\"tour\":\"Antalya\","
                     "\"data_sf_tour\":\"02.08.2025 14:30:00\",\"pret\":\"99\"}]}"));
}

void TestInvoice::checks_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QVariant>("value");   // invalid: the cell is left out
    QTest::addColumn<QString>("expected"); // empty: the invoice reads
    const QString fiscal = QStringLiteral("factura nu contine codul fiscal \"Vintra\"=4417209583");
    const QString heading = QStringLiteral("Fiserul nu contine \"Reservation №\" in coloana A randul 25");
    QTest::newRow("A8 prefix and code") << "A8" << QVariant("VKN: 4417209583") << "";
    QTest::newRow("A8 lower-case prefix") << "A8" << QVariant("vkn: 4417209583") << "";
    QTest::newRow("A8 code alone") << "A8" << QVariant("4417209583") << "";
    QTest::newRow("A8 code as a number") << "A8" << QVariant(4417209583.0) << "";
    QTest::newRow("A8 prefix without blank") << "A8" << QVariant("VKN:4417209583") << fiscal;
    QTest::newRow("A8 trailing blank") << "A8" << QVariant("4417209583 ") << fiscal;
    QTest::newRow("A8 other code") << "A8" << QVariant("VKN: 4417209584") << fiscal;
    // A text's first character U+FEFF is a character like any other.
    QTest::newRow("A8 byte order mark first")
        << "A8" << QVariant(QChar(0xFEFF) + QStringLiteral("4417209583")) << fiscal;
    QTest::newRow("A8 empty") << "A8" << QVariant() << fiscal;
    QTest::newRow("A25 with more text") << "A25" << QVariant("Nr. Reservation № / data") << "";
    QTest::newRow("A25 capitals") << "A25" << QVariant("RESERVATION №") << heading;
    QTest::newRow("A25 without the blank") << "A25" << QVariant("Reservation№") << heading;
    QTest::newRow("B22 one blank") << "B22" << QVariant(" ") << "";
    QTest::newRow("B22 empty") << "B22" << QVariant() << "Numarul facturii nu este completat.";
    QTest::newRow("B23 empty") << "B23" << QVariant() << "Data facturii nu este completata.";
    QTest::newRow("no end marker") << "A28" << QVariant("Total")
                                   << "Fisierul nu contine randul \"Grand TOTAL\" in coloana A";
}

void TestInvoice::checks()
{
    QFETCH(QString, cell);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    InvoiceCells cells = validInvoice();
    if (value.isValid())
        cells[cell] = value;
    else
        cells.remove(cell);
    QCOMPARE(failureOf([&] { documentOf(cells); }), expected);
    QCOMPARE(failureOf([&] { oracleInvoice(readXlsx(invoiceWorkbook(cells)), kRegional); }), expected);
}

void TestInvoice::lines_data()
{
    QTest::addColumn<InvoiceCells>("cells");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("expectedFragment");
    InvoiceCells emptyList = validInvoice();
    emptyList["A26"] = QStringLiteral("Grand TOTAL");
    QTest::newRow("marker at row 26") << emptyList << 0 << "\"poz\":[]";
    InvoiceCells capitals = validInvoice();
    capitals["A27"] = QStringLiteral("GRAND TOTAL");
    QTest::newRow("capitals do not end the lines") << capitals << 2 << "\"com_int\":\"GRAND TOTAL\"";
    InvoiceCells longer = validInvoice();
    longer["A27"] = QStringLiteral("Grand TOTAL EUR");
    QTest::newRow("marker with more text ends them") << longer << 1 << "\"pret\":\"1234,5\"}]}";
    InvoiceCells gap = validInvoice();
    for (const char *ref : {"A27", "B27", "C27", "D27", "E27"})
        gap.remove(ref);
    QTest::newRow("empty row between lines")
        << gap << 2 << "{\"com_int\":\"\",\"client\":\"\",\"tour\":\"\",\"data_sf_tour\":\"\",\"pret\":\"\"}";
}

void TestInvoice::lines()
{
    QFETCH(InvoiceCells, cells);
    QFETCH(int, lines);
    QFETCH(QString, expectedFragment);
    const Workbook book = readXlsx(invoiceWorkbook(cells));
    const QString document = QString::fromUtf8(invoiceDocument(book, kRegional));
    QCOMPARE(parsed(document).value(u"poz").toArray().size(), lines);
    QVERIFY2(document.contains(expectedFragment), qPrintable(document));
    QCOMPARE(document, oracleJson(oracleInvoice(book, kRegional)));
}

void TestInvoice::lineDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("just before midnight") << 45000.999999 << "m/d/yy h:mm"
                                          << "15.03.2023 23:59:59";
    QTest::newRow("rounds to the next midnight") << 45000.999999995 << "m/d/yy h:mm"
                                                 << "16.03.2023";
    QTest::newRow("last millisecond") << 45000 + 86399.999 / 86400 << "m/d/yy h:mm"
                                      << "15.03.2023 23:59:59";
    QTest::newRow("seconds not rounded up") << 45000 + 43200.6 / 86400 << "dd/mm/yyyy"
                                            << "15.03.2023 12:00:00";
    QTest::newRow("time only, last millisecond") << 86399.999 / 86400 << "hh:mm:ss"
                                                 << "23:59:59";
    QTest::newRow("hour and month name") << 45866.75 << "h:mmm"
                                         << "28.07.2025 18:00:00";
}

// A line's date cell as the operator may leave it in the view, read with the
// rest of a written invoice.
void TestInvoice::lineDates()
{
    QFETCH(double, serial);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    Workbook book = readXlsx(invoiceWorkbook(validInvoice()));
    Cell cell;
    cell.kind = CellKind::Number;
    cell.number = serial;
    cell.style = book.addStyle(format);
    book.sheets[size_t(book.activeSheet)].set(25, 3, cell); // D26
    const QJsonArray lines = parsed(QString::fromUtf8(invoiceDocument(book, kRegional))).value(u"poz").toArray();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].toObject().value(u"data_sf_tour").toString(), expected);
    QCOMPARE(oracleInvoice(book, kRegional).poz[0].data_sf_tour, expected);
}

void TestInvoice::thirdSheetActiveIsRead()
{
    const QByteArray bytes = buildWorkbook([](lxw_workbook *wb) {
        worksheet_write_string(workbook_add_worksheet(wb, "Unu"), 7, 0, "nu", nullptr);
        workbook_add_worksheet(wb, "Doi");
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Trei");
        worksheet_write_string(ws, 7, 0, "4417209583", nullptr);
        worksheet_write_string(ws, 24, 0, "Reservation №", nullptr);
        worksheet_write_string(ws, 21, 1, "N", nullptr);
        worksheet_write_string(ws, 22, 1, "D", nullptr);
        worksheet_write_string(ws, 25, 0, "Grand TOTAL", nullptr);
        worksheet_activate(ws);
    });
    const Workbook book = readXlsx(bytes);
    QCOMPARE(parsed(QString::fromUtf8(invoiceDocument(book, kRegional))).value(u"nrFact").toString(), QString("N"));
    QCOMPARE(oracleInvoice(book, kRegional).nrFact, QString("N"));
}

void TestInvoice::clearedViewFailsAtTheFiscalCode()
{
    const QString message = QStringLiteral("factura nu contine codul fiscal \"Vintra\"=4417209583");
    QCOMPARE(failureOf([] { invoiceDocument(Workbook{}, kRegional); }), message);
    QCOMPARE(failureOf([] { invoiceDocument(Workbook::initial(), kRegional); }), message);
    QCOMPARE(failureOf([] { oracleInvoice(Workbook{}, kRegional); }), message);
    QCOMPARE(failureOf([] { oracleInvoice(Workbook::initial(), kRegional); }), message);
}

void TestInvoice::exampleDocument()
{
    const QString example(
        R"({"cuiVintra":"4417209583","cuiEu":"X","dataFact":"D","nrFact":"N","poz":[{"com_int":"R","client":"C","tour":"A\/B","data_sf_tour":"T","pret":"12,5"}]})");
    const InvoiceCells cells{{"A8", "4417209583"},  {"A17", "X"}, {"A25", "Reservation №"}, {"B22", "N"}, {"B23", "D"},
                             {"A26", "R"},          {"B26", "C"}, {"C26", "A/B"},           {"D26", "T"}, {"E26", 12.5},
                             {"A27", "Grand TOTAL"}};
    QCOMPARE(documentOf(cells), example);
    const Invoice invoice{"4417209583", "X", "D", "N", {{"R", "C", "A/B", "T", "12,5"}}};
    QCOMPARE(oracleJson(invoice), example);
}

void TestInvoice::jsonEscapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quote, backslash, slash") << "a\"b\\c/d"
                                             << R"("a\"b\\c\/d")";
    QTest::newRow("named controls") << "\b\t\n\f\r"
                                    << R"("\b\t\n\f\r")";
    QTest::newRow("other control") << QString("a") + QChar(1) + "b"
                                   << R"("a\u0001b")";
    QTest::newRow("unit separator") << QString(QChar(0x1F)) << R"("\u001F")";
    QTest::newRow("code 0") << QString("a") + QChar(0) + "b"
                            << R"("a\u0000b")";
    QTest::newRow("diacritics and №") << "ș ă №"
                                      << "\"ș ă №\"";
    QTest::newRow("pair outside the BMP") << "😀"
                                          << "\"😀\"";
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x"
                                    << "\"\uFFFDx\"";
    QTest::newRow("delete stays raw") << "\x7F"
                                      << "\"\x7F\"";
    QTest::newRow("byte order mark and non-characters stay raw")
        << QString(QChar(0xFEFF)) + QChar(0xFFFF) + QChar(0xFFFE)
        << QString(u'"') + QChar(0xFEFF) + QChar(0xFFFF) + QChar(0xFFFE) + u'"';
}

void TestInvoice::jsonEscapes()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    JsonWriter fromUtf16;
    fromUtf16.string(text);
    QCOMPARE(QString::fromUtf8(fromUtf16.take()), expected);
    // The same text as the workbook's pool holds it, in UTF-8.
    const QByteArray utf8 = withoutLoneSurrogates(text).toUtf8();
    JsonWriter fromUtf8;
    fromUtf8.string(std::string_view(utf8.constData(), size_t(utf8.size())));
    QCOMPARE(QString::fromUtf8(fromUtf8.take()), expected);
    QCOMPARE(oracleJsonString(text), expected);
}

void TestInvoice::prefixRemoval_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("prefix") << "VKN: 1"
                            << "1";
    QTest::newRow("mixed case, twice") << "vKn: VKN: 1"
                                       << "1";
    QTest::newRow("one scan") << "VKVKN: N: 1"
                              << "VKN: 1";
    QTest::newRow("in the middle") << "RO VKN: 1"
                                   << "RO 1";
}

void TestInvoice::prefixRemoval()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(removeFiscalPrefix(text), expected);
}

void TestInvoice::borderedEmptyCells_data()
{
    QTest::addColumn<InvoiceCells>("cells");
    QTest::addColumn<QStringList>("blanks");
    InvoiceCells gap = validInvoice();
    for (const char *ref : {"A27", "B27", "C27", "D27", "E27"})
        gap.remove(ref);
    QTest::newRow("an empty line with borders") << gap << QStringList{"A27", "B27", "C27", "D27", "E27"};
    QTest::newRow("bordered cells past the lines and the marker")
        << validInvoice() << QStringList{"F26", "A40", "E40", "B60"};
    InvoiceCells noNumber = validInvoice();
    noNumber.remove("B22");
    QTest::newRow("a bordered invoice number without a value") << noNumber << QStringList{"B22"};
}

// A cell that holds a bordered format but no value reads as the empty text:
// the document is the one of the same workbook without those cells.
void TestInvoice::borderedEmptyCells()
{
    QFETCH(InvoiceCells, cells);
    QFETCH(QStringList, blanks);
    const QByteArray plain = invoiceWorkbook(cells);
    const QByteArray bordered = withBorderedBlanks(plain, blanks);
    const Workbook book = readXlsx(bordered);
    for (const QString &ref : blanks) {
        const qsizetype digits = ref.indexOf(QRegularExpression(QStringLiteral("\\d")));
        const auto cell =
            book.sheets.at(0).cell(ref.mid(digits).toUInt() - 1, std::uint32_t(ref.at(0).unicode() - u'A'));
        QVERIFY2(cell && cell->kind == CellKind::Empty, qPrintable(ref));
    }
    auto document = [](const QByteArray &package) {
        try {
            return QString::fromUtf8(invoiceDocument(readXlsx(package), kRegional));
        } catch (const std::exception &e) {
            return QStringLiteral("error: ") + exceptionMessage(e);
        }
    };
    QCOMPARE(document(bordered), document(plain));
}

void TestInvoice::documentFromTheSheet_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longTime");
    QTest::newRow("comma") << QChar(u',') << "dd.MM.yyyy"
                           << "HH:mm:ss";
    QTest::newRow("point, AM/PM") << QChar(u'.') << "M/d/yyyy"
                                  << "h:mm:ss tt";
    QTest::newRow("Arabic separator, quoted pattern text") << QChar(0x066B) << "yyyy'\"'MM'\\'dd"
                                                           << "HH' h 'mm";
    QTest::newRow("separator to escape") << QChar(u'/') << "d/M/yy"
                                         << "H:m:s";
    QTest::newRow("lone surrogate separator") << QChar(0xDC00) << "dd.MM.yyyy"
                                              << "HH:mm:ss";
}

// The document written straight from the sheet is, byte for byte, the one
// of the tests' own reading: the invoice read into texts, then written.
void TestInvoice::documentFromTheSheet()
{
    QFETCH(QChar, separator);
    QFETCH(QString, shortDate);
    QFETCH(QString, longTime);
    RegionalSettings regional;
    regional.decimalSeparator = separator;
    regional.shortDate = shortDate;
    regional.longTime = longTime;
    const Workbook book = oddInvoice();

    const QByteArray expected = oracleJson(oracleInvoice(book, regional)).toUtf8();
    const QByteArray document = invoiceDocument(book, regional);
    QVERIFY2(document == expected, firstDifference(document, expected).constData());

    // The fixture holds what it is meant to.
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.object().value(u"poz").toArray().size(), 10000);
    for (const char *part : {"\\u0001", "\\u001F", "\\\"", "\\\\", "\\/", "\\t", "\\b", "😀", "\xEF\xBF\xBD", "TRUE",
                             "#N\\/A", "\"\"", "E-7\"", "E15\"", "middle: \xEF\xBB\xBF.", "\\u0000",
                             "\"\xEF\xBB\xBF\xEF\xBB\xBF"
                             "a NUL"})
        QVERIFY2(document.contains(part), part);
}

void TestInvoice::documentFromTheSheetChecks_data()
{
    QTest::addColumn<InvoiceCells>("cells");
    QTest::addColumn<QString>("message");
    InvoiceCells noCode = validInvoice();
    noCode["A8"] = QStringLiteral("VKN: 4417209584");
    QTest::newRow("fiscal code") << noCode << "factura nu contine codul fiscal \"Vintra\"=4417209583";
    InvoiceCells noHeading = validInvoice();
    noHeading.remove("A25");
    noHeading.remove("A8");
    QTest::newRow("fiscal code before the heading")
        << noHeading << "factura nu contine codul fiscal \"Vintra\"=4417209583";
    InvoiceCells heading = validInvoice();
    heading["A25"] = QStringLiteral("Reservation");
    heading.remove("B22");
    QTest::newRow("heading before the number")
        << heading << "Fiserul nu contine \"Reservation №\" in coloana A randul 25";
    InvoiceCells number = validInvoice();
    number.remove("B22");
    number.remove("B23");
    QTest::newRow("number before the date") << number << "Numarul facturii nu este completat.";
    InvoiceCells date = validInvoice();
    date.remove("B23");
    QTest::newRow("date") << date << "Data facturii nu este completata.";
    InvoiceCells marker = validInvoice();
    for (auto it = marker.begin(); it != marker.end(); ++it)
        if (it.value().toString().contains(u"Grand TOTAL"))
            it.value() = QStringLiteral("Grand Total");
    QTest::newRow("marker") << marker << "Fisierul nu contine randul \"Grand TOTAL\" in coloana A";
    InvoiceCells valid = validInvoice();
    QTest::newRow("none") << valid << "";
}

// The checks and their messages are the reading's, in its order.
void TestInvoice::documentFromTheSheetChecks()
{
    QFETCH(InvoiceCells, cells);
    QFETCH(QString, message);
    const Workbook book = readXlsx(invoiceWorkbook(cells));
    QCOMPARE(failureOf([&] { invoiceDocument(book, kRegional); }), message);
    QCOMPARE(failureOf([&] { oracleInvoice(book, kRegional); }), message);
}

void TestInvoice::textFormattedInPartsReadsAsItsCharacters_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("inlined");
    for (const bool inlined : {false, true}) {
        const char *mode = inlined ? "inline" : "shared";
        QTest::addRow("%s, A8: prefix and code apart", mode) << 7 << 0 << QStringList{"VKN: ", "4417209583"} << inlined;
        QTest::addRow("%s, A8: a run inside the prefix", mode)
            << 7 << 0 << QStringList{"VK", "N: 44", "17209583"} << inlined;
        QTest::addRow("%s, A25: the marker across runs", mode)
            << 24 << 0 << QStringList{"Reserv", "ation ", "№"} << inlined;
        QTest::addRow("%s, B22: the number", mode) << 21 << 1 << QStringList{"N-", "1"} << inlined;
        QTest::addRow("%s, B26: a line's client", mode)
            << 25 << 1 << QStringList{"Ioana ", "Ș", "tefănescu"} << inlined;
        QTest::addRow("%s, A27: the end marker across runs", mode)
            << 26 << 0 << QStringList{"Grand ", "TOTAL"} << inlined;
    }
}

void TestInvoice::textFormattedInPartsReadsAsItsCharacters()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QStringList, pieces);
    QFETCH(bool, inlined);
    const Workbook formatted = readXlsx(invoiceWithText(row, column, pieces, true, inlined));
    const Workbook plain = readXlsx(invoiceWithText(row, column, pieces, false, inlined));
    // The formatted cell does hold its runs, and the same characters.
    const auto cell = formatted.sheets.at(0).cell(std::uint32_t(row), std::uint32_t(column));
    QVERIFY(cell);
    QCOMPARE(formatted.richTexts.runs(cell->text).size(), size_t(pieces.size()));
    QCOMPARE(formatted.text(*cell), pieces.join(""));
    QVERIFY(plain.richTexts.empty());
    const QByteArray document = invoiceDocument(formatted, kRegional);
    QCOMPARE(document, invoiceDocument(plain, kRegional));
    QCOMPARE(QString::fromUtf8(document), oracleJson(oracleInvoice(formatted, kRegional)));
}

QTEST_APPLESS_MAIN(TestInvoice)
#include "tst_invoice.moc"
