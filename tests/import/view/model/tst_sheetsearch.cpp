// The search of the cells' shown texts, without a view: case, whole cell,
// numbers and dates by what their formats show under Romanian regional
// settings, the order by rows through the sheets and round, backwards,
// hidden sheets, and a sheet of a million rows.
#include "displayformat.h"
#include "romanian.h"
#include "sheetbook.h"
#include "sheetsearch.h"

#include <QDate>
#include <QTest>

#include <optional>

using namespace wifv;
using wifv::test::Book;
using wifv::test::romanian;

Q_DECLARE_METATYPE(wifv::SheetSearch::Direction)

namespace {

// The dates of the million rows: kDays days from the serial day kFirstDay.
constexpr int kFirstDay = 45000, kDays = 3000;

// Days from the spreadsheet's day 0 to a date, as a date cell holds it.
double serial(QDate date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// A cell with a cached formula result that is a text.
Cell formulaText(Workbook &book, const QString &text)
{
    Cell cell;
    cell.kind = CellKind::Formula;
    cell.result = ResultKind::Text;
    cell.text = book.addString(text);
    return cell;
}

Sheet &addSheet(Workbook &book, const char *name, SheetState state = SheetState::Visible)
{
    book.sheets.emplace_back();
    book.sheets.back().name = QString::fromLatin1(name);
    book.sheets.back().layout.state = state;
    return book.sheets.back();
}

// Four sheets:
//   Unu (visible): A1 "Factura", B2 "factura nr. 12", C3 1234.5 as
//     #,##0.00, D4 7 August 2025 as dd.mm.yyyy, E4 the same as d mmmm yyyy,
//     B5 "rand", A6 "rand", F1 0.5 in General, G1 1E+20 in General,
//     H1 TRUE, H2 #DIV/0!, I1 the text "17" as "Nr. "@, I2 "secret" as ;;;
//   Ascunsa (hidden): A1 "factura", C1 "ascuns"
//   Trei (visible): A1 12345 in General, B5 "FACTURA", C6 a formula whose
//     result is "din formula"
//   Patru (very hidden): A1 "factura"
Workbook searchBook()
{
    Book b;
    b.sheet().name = QStringLiteral("Unu");
    b.text(0, 0, QStringLiteral("Factura"));
    b.text(1, 1, QStringLiteral("factura nr. 12"));
    b.value(2, 2, CellKind::Number, 1234.5, b.format(QStringLiteral("#,##0.00")));
    const double day = serial(QDate(2025, 8, 7));
    b.value(3, 3, CellKind::Number, day, b.format(QStringLiteral("dd.mm.yyyy")));
    b.value(3, 4, CellKind::Number, day, b.format(QStringLiteral("d mmmm yyyy")));
    b.text(4, 1, QStringLiteral("rand"));
    b.text(5, 0, QStringLiteral("rand"));
    b.value(0, 5, CellKind::Number, 0.5);
    b.value(0, 6, CellKind::Number, 1e20);
    b.value(0, 7, CellKind::Logical, 1);
    b.value(1, 7, CellKind::Error, 0);
    b.text(0, 8, QStringLiteral("17"), b.format(QStringLiteral("\"Nr. \"@")));
    b.text(1, 8, QStringLiteral("secret"), b.format(QStringLiteral(";;;")));
    Workbook &book = b.book;

    Sheet &hidden = addSheet(book, "Ascunsa", SheetState::Hidden);
    Cell text;
    text.kind = CellKind::Text;
    text.text = book.addString(QStringLiteral("factura"));
    hidden.set(0, 0, text);
    text.text = book.addString(QStringLiteral("ascuns"));
    hidden.set(0, 2, text);

    Sheet &third = addSheet(book, "Trei");
    Cell number;
    number.kind = CellKind::Number;
    number.number = 12345;
    third.set(0, 0, number);
    text.text = book.addString(QStringLiteral("FACTURA"));
    third.set(4, 1, text);
    third.set(5, 2, formulaText(book, QStringLiteral("din formula")));

    Sheet &veryHidden = addSheet(book, "Patru", SheetState::VeryHidden);
    text.text = book.addString(QStringLiteral("factura"));
    veryHidden.set(0, 0, text);
    return std::move(b.book);
}

// "Trei!B5" as a place in `book`; "" stays none.
std::optional<SheetPlace> placeOf(const Workbook &book, const QString &reference)
{
    if (reference.isEmpty())
        return std::nullopt;
    const qsizetype bang = reference.indexOf(u'!');
    const QString name = reference.left(bang);
    int sheet = -1;
    for (size_t i = 0; i < book.sheets.size(); ++i)
        if (book.sheets[i].name == name)
            sheet = int(i);
    const QString cell = reference.mid(bang + 1);
    return SheetPlace{sheet, std::uint32_t(cell.mid(1).toUInt() - 1), std::uint32_t(cell.at(0).unicode() - u'A')};
}

QString referenceOf(const Workbook &book, const std::optional<SheetPlace> &place)
{
    if (!place)
        return {};
    return book.sheets[size_t(place->sheet)].name + u'!' + columnLetters(place->column) +
           QString::number(place->row + 1);
}

} // namespace

class TestSheetSearch : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void sheetOrder_data();
    void sheetOrder();
    void numbersSkippedOnlyWhenTheyCannotMatch_data();
    void numbersSkippedOnlyWhenTheyCannotMatch();
    void millionRows_data();
    void millionRows();
};

void TestSheetSearch::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeCell");
    QTest::addColumn<QString>("start");
    QTest::addColumn<SheetSearch::Direction>("direction");
    QTest::addColumn<QString>("found"); // empty: none

    const auto forward = SheetSearch::Direction::Forward;
    const auto backward = SheetSearch::Direction::Backward;
    // Case and whole cell.
    QTest::newRow("any case, the next cell holding it")
        << "factura" << false << false << "Unu!A1" << forward << "Unu!B2";
    QTest::newRow("match case: round to the starting cell itself")
        << "Factura" << true << false << "Unu!A1" << forward << "Unu!A1";
    QTest::newRow("whole cell, any case, on the next visible sheet")
        << "factura" << false << true << "Unu!A1" << forward << "Trei!B5";
    QTest::newRow("whole cell and match case: only on hidden sheets")
        << "factura" << true << true << "Unu!A1" << forward << "";
    QTest::newRow("no cell holds it") << "nicaieri" << false << false << "Unu!A1" << forward << "";
    QTest::newRow("an empty text finds nothing") << "" << false << false << "Unu!A1" << forward << "";
    // The order: by rows, then the other sheets, round to the start.
    QTest::newRow("row by row, not column by column") << "rand" << false << false << "Unu!A1" << forward << "Unu!B5";
    QTest::newRow("the next row after the current cell") << "rand" << false << false << "Unu!B5" << forward << "Unu!A6";
    QTest::newRow("from the last sheet round to the first")
        << "factura" << false << false << "Trei!B5" << forward << "Unu!A1";
    QTest::newRow("a hidden starting sheet is searched")
        << "ascuns" << false << false << "Ascunsa!A1" << forward << "Ascunsa!C1";
    QTest::newRow("a hidden sheet is passed over") << "ascuns" << false << false << "Unu!A1" << forward << "";
    // Backwards.
    QTest::newRow("backwards within the sheet") << "factura" << false << false << "Unu!B2" << backward << "Unu!A1";
    QTest::newRow("backwards round to the last sheet")
        << "factura" << false << false << "Unu!A1" << backward << "Trei!B5";
    QTest::newRow("backwards to the sheet before, from its end")
        << "factura" << false << false << "Trei!B5" << backward << "Unu!B2";
    QTest::newRow("backwards by rows") << "rand" << false << false << "Unu!A6" << backward << "Unu!B5";
    QTest::newRow("backwards round the starting sheet's end")
        << "rand" << false << false << "Unu!B5" << backward << "Unu!A6";
    // Numbers, dates, logicals, errors and formatted texts by what they show.
    QTest::newRow("a number by its formatted text") << "1.234,50" << false << false << "Unu!A1" << forward << "Unu!C3";
    QTest::newRow("a number not by its stored value") << "1234,5" << false << false << "Unu!A1" << forward << "";
    QTest::newRow("a General number with the decimal comma")
        << "0,5" << false << true << "Unu!A1" << forward << "Unu!F1";
    QTest::newRow("a General number not with a decimal point") << "0.5" << false << false << "Unu!A1" << forward << "";
    QTest::newRow("a General number in scientific notation")
        << "e+020" << false << false << "Unu!A1" << forward << "Unu!G1";
    QTest::newRow("a General number's digits") << "2345" << false << false << "Unu!A1" << forward << "Trei!A1";
    QTest::newRow("a date by its shown day") << "07.08.2025" << false << true << "Unu!A1" << forward << "Unu!D4";
    QTest::newRow("a date by its month's Romanian name")
        << "7 august" << false << false << "Unu!A1" << forward << "Unu!E4";
    QTest::newRow("a logical") << "true" << false << true << "Unu!A1" << forward << "Unu!H1";
    QTest::newRow("an error") << "#div/0" << false << false << "Unu!A1" << forward << "Unu!H2";
    QTest::newRow("a text with its format's words") << "nr. 17" << false << true << "Unu!A1" << forward << "Unu!I1";
    QTest::newRow("a text its format hides") << "secret" << false << false << "Unu!A1" << forward << "";
    QTest::newRow("a formula by its result") << "din formula" << false << true << "Unu!A1" << forward << "Trei!C6";
}

void TestSheetSearch::find()
{
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeCell);
    QFETCH(QString, start);
    QFETCH(SheetSearch::Direction, direction);
    QFETCH(QString, found);
    const Workbook book = searchBook();
    const DisplayFormatter formatter(romanian());
    const SheetSearch search(book, formatter, {text, matchCase, wholeCell});
    const std::optional<SheetPlace> from = placeOf(book, start);
    QVERIFY(from && from->sheet >= 0);
    QCOMPARE(referenceOf(book, search.find(*from, direction)), found);
}

void TestSheetSearch::sheetOrder_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("order");
    // Sheet 1 is hidden, sheet 3 very hidden (searchBook).
    QTest::newRow("from the first") << 0 << QList<int>{0, 2};
    QTest::newRow("from the last visible, wrapping") << 2 << QList<int>{2, 0};
    QTest::newRow("from a hidden sheet, which comes first") << 1 << QList<int>{1, 2, 0};
    QTest::newRow("from a very hidden sheet") << 3 << QList<int>{3, 0, 2};
}

void TestSheetSearch::sheetOrder()
{
    QFETCH(int, start);
    QFETCH(QList<int>, order);
    const Workbook book = searchBook();
    const DisplayFormatter formatter(romanian());
    const SheetSearch search(book, formatter, {QStringLiteral("x")});
    const std::vector<int> got = search.sheetOrder(start);
    QCOMPARE(QList<int>(got.begin(), got.end()), order);
}

void TestSheetSearch::numbersSkippedOnlyWhenTheyCannotMatch_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"General", "0.00", "#,##0.00 \"EUR\"", "0%", "0.00E+00", "# ?/?", "dd.mm.yyyy",
                             "d mmmm yyyy, dddd", "h:mm AM/PM", "h A/P", "[$-F800]", "[$RON-418] #,##0.00",
                             "[Red]0.0;[Blue]-0.0;\"zero\"", "\"Nr. \"0_);(0)", "@",
                             // Digits told from the number's decimal digits, and formats that defeat that.
                             "000.000", "#,##0", "0.0#", "#.00", "#,##0.00;(#,##0.00);\"-\"", "0.00 \"m2\"", "#,##0,",
                             "0.000,", "0,.0", "0.00\\1", "*10.0", "[$€-418] #,##0.00", "[$1-409]0.0",
                             "_-* #,##0.00 \"lei\"_-;-* #,##0.00 \"lei\"_-;_-* \"-\"?? \"lei\"_-;_-@_-", "0.0;;", "",
                             "0..0", "[>100]0.00;0.0", "[DBNum1]0", "0.00;-0.0000"})
        QTest::newRow(code) << QString::fromUtf8(code);
}

// Numbers whose format cannot write one of the searched characters are
// passed over without being formatted: for every format, value and text,
// a number matches exactly when its formatted text holds the text.
void TestSheetSearch::numbersSkippedOnlyWhenTheyCannotMatch()
{
    QFETCH(QString, code);
    Book b;
    const std::uint16_t style = b.format(code);
    const DisplayFormatter formatter(romanian());
    const QStringList texts{"2025", "AUGUST", "e+", "ron", "1.234", "zero", "(1",    "%",     "/",     "p.m.",
                            "joi",  "Nr",     "P",  "x",   "345",   "0,25", "00",    "1.235", "4.588", "100",
                            "0",    "-0",     "25", "01",  "m2",    "21",   "1,235", "999",   "0,00",  "12"};
    const double values[] = {0,        1234.5, -1234.5, 0.25, 45876.75, 1e20, -0.001, 999.995, 123456789012345678.,
                             0.000123, 5e-11,  1.2345};
    for (const double value : values) {
        Cell cell;
        cell.kind = CellKind::Number;
        cell.number = value;
        cell.style = style;
        const QString shown = formatter.format(b.book, cell).text;
        for (const QString &text : texts) {
            for (const bool matchCase : {false, true}) {
                const SheetSearch search(b.book, formatter, {text, matchCase});
                QVERIFY2(search.matches(cell) ==
                             shown.contains(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive),
                         qPrintable(shown + QStringLiteral(" / ") + text));
            }
        }
    }
}

void TestSheetSearch::millionRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SheetSearch::Direction>("direction");
    QTest::addColumn<int>("foundRow"); // -1: none

    QTest::newRow("a text in the last row") << "rand 999999 " << SheetSearch::Direction::Forward << 999999;
    QTest::newRow("backwards round from the end to the second row")
        << "rand 1 " << SheetSearch::Direction::Backward << 1;
    QTest::newRow("an amount by its shown text, in the last row")
        << "1.999.998,00" << SheetSearch::Direction::Forward << 999999;
    QTest::newRow("digits no amount shows") << "1999999" << SheetSearch::Direction::Forward << -1;
    QTest::newRow("a text no cell holds") << "nicaieri" << SheetSearch::Direction::Forward << -1;
    QTest::newRow("a text no cell holds, backwards") << "nicaieri" << SheetSearch::Direction::Backward << -1;
    // The dates repeat every kDays rows from kFirstDay.
    QTest::newRow("a date by its shown text")
        << "01.01.2024" << SheetSearch::Direction::Forward << int(serial(QDate(2024, 1, 1)) - kFirstDay);
}

// A million rows, each with a text, an amount and a date: from the first
// cell, the search finds a cell far from it, or nothing, having looked at
// the cells stored (the numbers, whose formats cannot write the texts,
// unformatted; the dates, which repeat, formatted once each).
void TestSheetSearch::millionRows()
{
    QFETCH(QString, text);
    QFETCH(SheetSearch::Direction, direction);
    QFETCH(int, foundRow);
    // Built once for all the cases.
    static const Workbook book = [] {
        Book b;
        const std::uint16_t amount = b.format(QStringLiteral("#,##0.00"));
        const std::uint16_t date = b.format(QStringLiteral("dd.mm.yyyy"));
        Sheet &sheet = b.sheet();
        for (std::uint32_t row = 0; row < 1000000; ++row) {
            Cell cell;
            cell.kind = CellKind::Text;
            cell.text = b.book.addString(QStringLiteral("rand %1 ").arg(row));
            sheet.append(row, 0, cell);
            cell.kind = CellKind::Number;
            cell.number = 2.0 * row;
            cell.style = amount;
            sheet.append(row, 1, cell);
            cell.number = kFirstDay + row % kDays;
            cell.style = date;
            sheet.append(row, 2, cell);
        }
        sheet.finish();
        return std::move(b.book);
    }();
    const DisplayFormatter formatter(romanian());
    const SheetSearch search(book, formatter, {text});
    // Backwards from the first cell, the search goes round to the last row
    // and up.
    const std::optional<SheetPlace> found = search.find(SheetPlace{0, 0, 0}, direction);
    QCOMPARE(found.has_value(), foundRow >= 0);
    if (found)
        QCOMPARE(int(found->row), foundRow);
}

QTEST_GUILESS_MAIN(TestSheetSearch)
#include "tst_sheetsearch.moc"
