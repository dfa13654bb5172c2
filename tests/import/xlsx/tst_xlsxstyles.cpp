/*
 * Builds small xlsx packages with libxlsxwriter, edits parts of them as raw XML through derive,
 * reads them back with readXlsx and checks fonts, fills, borders, alignment, number formats,
 * colours and sheet layout. Helpers in the anonymous namespace turn a cell's style or a sheet's
 * layout into short text, so most checks compare one string against an expected one. A typical
 * test writes a package, may edit styles.xml, workbook.xml, the theme or sheet1.xml, then reads it
 * and compares. cellLooks and layout each read their workbook once into a function-local static
 * that all their data rows share.
 */
#include "errors.h"
#include "failure.h"
#include "sheetgeometry.h"
#include "xlsxcolors.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QRegularExpression>
#include <QTest>

#include <xlsxwriter.h>

using namespace wifv;
using namespace wifv::test;

namespace {

// Formats a colour as eight upper-case hex digits, padded with zeros on the left. For example,
// 0xFF00B050 gives "FF00B050" and 0x00ABCDEF gives "00ABCDEF". Every expected colour string in the
// tests uses this form.
QString hex(Argb color)
{
    return QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// An empty optional prints as "auto", which lets the tests tell an automatic colour from an
// explicit black FF000000.
QString hex(const std::optional<Argb> &color)
{
    return color ? hex(*color) : QStringLiteral("auto");
}

// Uses the enum's numeric value as the table index, so the table must follow LineStyle's order,
// with none at 0.
const char *lineName(LineStyle style)
{
    static const char *const kNames[] = {
        "none", "thin",         "medium",  "thick",         "dashed",     "dotted",           "double",
        "hair", "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
    return kNames[size_t(style)];
}

// A cell's looks in short: its font, fill, borders and alignment, each part
// only when it differs from the default.
QString looks(const Workbook &book, const Cell &cell)
{
    // The style holds indices into the workbook's font, fill and border tables. The tests expect
    // every index to lie inside its table, as styleIdsOutOfRange checks.
    const CellStyle &style = book.style(cell);
    const FontStyle &font = book.fonts.at(style.font);
    QStringList parts;
    // The font part always comes first and always holds name and size. QString::number drops
    // trailing zeros, so 11.0 prints as "11" and 14.5 as "14.5".
    QString f = font.name + u' ' + QString::number(font.size);
    if (font.bold)
        f += QStringLiteral(" b");
    if (font.italic)
        f += QStringLiteral(" i");
    if (font.strike)
        f += QStringLiteral(" s");
    // The underline is printed as its enum number, so u1 and u4 in cellLooks_data fix the
    // numbering for single and double accounting underlines.
    if (font.underline != FontStyle::Underline::None)
        f += QStringLiteral(" u%1").arg(int(font.underline));
    // Only a set font colour is printed. The expected strings show the default font arriving with
    // FF000000 rather than with no colour.
    if (font.color)
        f += u' ' + hex(font.color);
    parts << f;
    // A fill appears only when its colour is set. For a pattern fill the reader is expected to
    // report the foreground colour.
    if (const auto &fill = book.fills.at(style.fill).color)
        parts << QStringLiteral("fill ") + hex(*fill);
    const BorderStyle &b = book.borders.at(style.border);
    // Sides are listed in the order left, right, top, bottom. Each one shows its short name, line
    // style and colour, and only when its style is not None.
    const std::pair<const char *, const BorderLine *> sides[] = {
        {"l", &b.left}, {"r", &b.right}, {"t", &b.top}, {"b", &b.bottom}};
    for (const auto &[name, line] : sides)
        if (line->style != LineStyle::None)
            parts << QStringLiteral("%1 %2 %3")
                         .arg(QLatin1String(name), QLatin1String(lineName(line->style)), hex(line->color));
    // Alignment, wrap and indent appear only when they differ from General, Bottom, no wrap and
    // zero. They are printed as enum numbers; for example, "centred, top" expects h2, v1.
    if (style.horizontal != HorizontalAlignment::General)
        parts << QStringLiteral("h%1").arg(int(style.horizontal));
    if (style.vertical != VerticalAlignment::Bottom)
        parts << QStringLiteral("v%1").arg(int(style.vertical));
    if (style.wrap)
        parts << QStringLiteral("wrap");
    if (style.indent)
        parts << QStringLiteral("indent %1").arg(style.indent);
    return parts.join(QStringLiteral(", "));
}

// Adds a format owned by the workbook, lets `set` configure it and returns it for use with the
// worksheet write calls.
lxw_format *format(lxw_workbook *wb, const std::function<void(lxw_format *)> &set)
{
    lxw_format *f = workbook_add_format(wb);
    set(f);
    return f;
}

// One cell per look, in column A of the first sheet, row by row; B1 holds
// a number with a format and a fill.
QByteArray looksWorkbook()
{
    return buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Looks");
        // Entry i is written to 0-based row i of column A, so cellLooks_data can name each look by
        // row, from 0 (default) to 15 (right alignment). Reordering this list shifts every
        // expectation.
        const std::vector<std::function<void(lxw_format *)>> looks = {
            [](lxw_format *) {},
            [](lxw_format *f) { format_set_bold(f); },
            [](lxw_format *f) {
                format_set_italic(f);
                format_set_font_strikeout(f);
            },
            [](lxw_format *f) { format_set_underline(f, LXW_UNDERLINE_SINGLE); },
            [](lxw_format *f) { format_set_underline(f, LXW_UNDERLINE_DOUBLE_ACCOUNTING); },
            [](lxw_format *f) {
                format_set_font_name(f, "Arial");
                format_set_font_size(f, 14.5);
                format_set_font_color(f, 0xC00000);
            },
            [](lxw_format *f) { format_set_bg_color(f, 0x00FF80); },
            [](lxw_format *f) {
                // Uses a dark-grey pattern with different foreground and background colours. The
                // reader should report the foreground, 0x0000FF, as the fill.
                format_set_pattern(f, LXW_PATTERN_DARK_GRAY);
                format_set_fg_color(f, 0x0000FF);
                format_set_bg_color(f, 0xFFFF00);
            },
            [](lxw_format *f) {
                format_set_left(f, LXW_BORDER_THIN);
                format_set_right(f, LXW_BORDER_MEDIUM);
                format_set_right_color(f, 0xFF0000);
                format_set_top(f, LXW_BORDER_DASHED);
                format_set_bottom(f, LXW_BORDER_DOUBLE);
                format_set_bottom_color(f, 0x00FF00);
            },
            [](lxw_format *f) {
                format_set_left(f, LXW_BORDER_HAIR);
                format_set_right(f, LXW_BORDER_DOTTED);
                format_set_top(f, LXW_BORDER_THICK);
                format_set_bottom(f, LXW_BORDER_MEDIUM_DASH_DOT_DOT);
            },
            [](lxw_format *f) {
                // format_set_align sets horizontal and vertical alignment separately, so both
                // calls hold on one format.
                format_set_align(f, LXW_ALIGN_CENTER);
                format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
                format_set_text_wrap(f);
            },
            [](lxw_format *f) {
                format_set_align(f, LXW_ALIGN_LEFT);
                format_set_indent(f, 2);
            },
            [](lxw_format *f) {
                format_set_align(f, LXW_ALIGN_CENTER_ACROSS);
                format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            },
            [](lxw_format *f) {
                format_set_align(f, LXW_ALIGN_FILL);
                format_set_align(f, LXW_ALIGN_VERTICAL_DISTRIBUTED);
            },
            [](lxw_format *f) { format_set_align(f, LXW_ALIGN_JUSTIFY); },
            [](lxw_format *f) { format_set_align(f, LXW_ALIGN_RIGHT); },
        };
        // Row 0 gets no format, so the default look is read back without a format of its own.
        // Every other row gets a new format built by its lambda.
        for (size_t i = 0; i < looks.size(); ++i)
            worksheet_write_string(ws, lxw_row_t(i), 0, "x", i == 0 ? nullptr : format(wb, looks[i]));
        // B1 combines a custom number format with a bold font and a fill, checked by
        // numberFormatKeptWithLooks. The same format is reused for the blank C2.
        lxw_format *money = format(wb, [](lxw_format *f) {
            format_set_num_format(f, "#,##0.00");
            format_set_bold(f);
            format_set_bg_color(f, 0xDDEBF7);
        });
        worksheet_write_number(ws, 0, 1, 1234.5, money);
        // Cells with a style and no value: bordered, filled, and plain.
        lxw_format *boxed = format(wb, [](lxw_format *f) { format_set_border(f, LXW_BORDER_THIN); });
        // Blank cells written with a format are expected to survive as styled empty cells. C3 has
        // no format, so styledEmptyCells expects no cell there.
        worksheet_write_blank(ws, 0, 2, boxed);
        worksheet_write_blank(ws, 1, 2, money);
        worksheet_write_blank(ws, 2, 2, nullptr);
    });
}

// The package with its styles part edited.
QByteArray editStyles(const QByteArray &package, const std::function<void(QByteArray &)> &edit)
{
    // Only xl/styles.xml is passed to `edit`. QMap's operator[] would insert an empty part if the
    // package had none.
    return derive(package, [&](QMap<QString, QByteArray> &parts) { edit(parts[QStringLiteral("xl/styles.xml")]); });
}

// A package whose A1 has a font colour and a solid fill, both written as
// `color` (the attributes of a color element), with the theme part edited
// by `theme` when given.
QByteArray colourWorkbook(const QByteArray &color, const std::function<void(QMap<QString, QByteArray> &)> &theme = {})
{
    // Font and background are both set to 0x123456 so the written styles carry a known marker,
    // FF123456, wherever a colour is written. QByteArray::replace then swaps every occurrence for
    // the test's attributes.
    const QByteArray written = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Colours");
        lxw_format *f = workbook_add_format(wb);
        format_set_font_color(f, 0x123456);
        format_set_bg_color(f, 0x123456);
        worksheet_write_string(ws, 0, 0, "x", f);
    });
    return derive(written, [&](QMap<QString, QByteArray> &parts) {
        QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
        // Throwing here stops a colours row from silently comparing against a package in which
        // nothing was replaced.
        if (!styles.contains("rgb=\"FF123456\""))
            throw std::runtime_error("the written styles lack the marker colour");
        styles.replace("rgb=\"FF123456\"", color);
        // The theme edit runs after the colour swap and receives all parts, so it can also remove
        // parts or edit relationships.
        if (theme)
            theme(parts);
    });
}

// Searches the sheets in order and returns the first match by name. A missing name throws, so the
// calling test fails instead of reading the wrong sheet.
const Sheet &sheetNamed(const Workbook &book, const QString &name)
{
    for (const Sheet &s : book.sheets)
        if (s.name == name)
            return s;
    throw std::runtime_error("no such sheet");
}

// Uses ten significant digits, enough to print widths such as 30.7109375 exactly, while 'g' drops
// trailing zeros so 409.0 prints as 409.
QString number(double v)
{
    return QString::number(v, 'g', 10);
}

// One part of a sheet's layout, as text; " s" marks a column or row
// whose format has a fill.
QString layoutPart(const Workbook &book, const SheetLayout &layout, const QString &what)
{
    // A format counts as filled when its fill has a colour. A row whose style has no fill prints "
    // s0", while such a column prints nothing extra.
    auto filled = [&](std::uint16_t style) { return book.fills.at(book.styles.at(style).fill).color.has_value(); };
    QStringList out;
    // Columns are stored 0-based, and each span prints as letters plus optional markers. For
    // example, the span set on column 1 with width 30 reads back as "B:B w30.7109375".
    if (what == QLatin1String("columns")) {
        for (const ColumnSpan &c : layout.columns)
            out << QStringLiteral("%1:%2%3%4%5")
                       .arg(columnLetters(c.first), columnLetters(c.last),
                            c.width ? QStringLiteral(" w") + number(*c.width) : QString(),
                            c.hidden ? QStringLiteral(" hidden") : QString(),
                            filled(c.style) ? QStringLiteral(" s") : QString());
    } else if (what == QLatin1String("rows")) {
        // Rows are stored 0-based and printed 1-based, so row 1 set to height 40 prints as "2
        // h40".
        for (const RowFormat &r : layout.rows)
            out << QStringLiteral("%1%2%3%4")
                       .arg(r.row + 1)
                       .arg(r.height ? QStringLiteral(" h") + number(*r.height) : QString(),
                            r.hidden ? QStringLiteral(" hidden") : QString(),
                            r.style ? (filled(*r.style) ? QStringLiteral(" s") : QStringLiteral(" s0")) : QString());
    } else if (what == QLatin1String("merges")) {
        // Merges print as A1-style ranges built from 0-based corners. For example, row 6, columns
        // 1 to 3 gives "B7:D7".
        for (const CellRange &m : layout.merges)
            out << columnLetters(m.firstColumn) + QString::number(m.firstRow + 1) + u':' + columnLetters(m.lastColumn) +
                       QString::number(m.lastRow + 1);
    } else if (what == QLatin1String("view")) {
        // Prints frozen rows by frozen columns, grid lines, the tab colour ("auto" when unset) and
        // the numeric sheet state. For example: "frozen 2x1; no grid; tab FF00B050; state 0".
        out << QStringLiteral("frozen %1x%2").arg(layout.frozenRows).arg(layout.frozenColumns)
            << (layout.showGridLines ? QStringLiteral("grid") : QStringLiteral("no grid"))
            << QStringLiteral("tab ") + hex(layout.tabColor) << QStringLiteral("state %1").arg(int(layout.state));
    } else if (what == QLatin1String("defaults")) {
        // Prints the optional default column width (a dash when absent), then the base column
        // width and the default row height. Any other `what` gives an empty string.
        out << (layout.defaultColumnWidth ? number(*layout.defaultColumnWidth) : QStringLiteral("-"))
            << number(layout.baseColumnWidth) << number(layout.defaultRowHeight);
    }
    return out.join(QStringLiteral("; "));
}

// Writes four sheets. Plain has one cell and no layout; Layout has widths, hidden and styled
// columns and rows, merges, a frozen pane, no grid lines and a tab colour. Heading has only frozen
// rows and a taller default row, and Hidden is hidden.
QByteArray layoutWorkbook()
{
    return buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *plain = workbook_add_worksheet(wb, "Plain");
        worksheet_write_string(plain, 0, 0, "x", nullptr);

        lxw_worksheet *ws = workbook_add_worksheet(wb, "Layout");
        lxw_format *fill = workbook_add_format(wb);
        format_set_bg_color(fill, 0xFFFF00);
        // Widths are given in characters. layout_data expects 30 to read back as 30.7109375 and 12
        // as 12.7109375.
        worksheet_set_column(ws, 1, 1, 30, nullptr);
        lxw_row_col_options hidden{};
        hidden.hidden = 1;
        worksheet_set_column_opt(ws, 2, 3, 12, nullptr, &hidden);
        // Column F keeps the default width but has a fill format, so it is still expected to be
        // kept, as "F:F w9.140625 s".
        worksheet_set_column(ws, 5, 5, LXW_DEF_COL_WIDTH, fill);
        worksheet_set_row(ws, 1, 40, nullptr);
        // Row 4 keeps the default height but is hidden, and row 5 has only a fill. Neither is
        // expected to print a height.
        worksheet_set_row_opt(ws, 3, LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
        worksheet_set_row(ws, 4, LXW_DEF_ROW_HEIGHT, fill);
        worksheet_merge_range(ws, 6, 1, 6, 3, "merged", nullptr);
        worksheet_merge_range(ws, 8, 0, 10, 1, "tall", nullptr);
        // Freezes two rows and one column, which reads back as "frozen 2x1".
        worksheet_freeze_panes(ws, 2, 1);
        worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
        worksheet_set_tab_color(ws, 0x00B050);
        worksheet_activate(ws);

        lxw_worksheet *frozenRows = workbook_add_worksheet(wb, "Heading");
        // Freezes 25 rows and no columns. The default row height of 20 is passed with LXW_FALSE,
        // so unused rows are not hidden.
        worksheet_freeze_panes(frozenRows, 25, 0);
        worksheet_set_default_row(frozenRows, 20, LXW_FALSE);

        lxw_worksheet *hiddenSheet = workbook_add_worksheet(wb, "Hidden");
        // Hidden is not the active sheet, and it is expected to read back with state 1.
        worksheet_hide(hiddenSheet);
    });
}

// The first worksheet's part with `edit` applied.
QByteArray editSheet(const QByteArray &package, const std::function<void(QByteArray &)> &edit)
{
    // Edits xl/worksheets/sheet1.xml, the part of the first sheet in the packages these tests
    // build.
    return derive(package,
                  [&](QMap<QString, QByteArray> &parts) { edit(parts[QStringLiteral("xl/worksheets/sheet1.xml")]); });
}

// Builds one sheet with only A1 holding text and no format. It is the base for the raw XML edits
// in the later tests.
QByteArray oneCellWorkbook()
{
    return buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        worksheet_write_string(ws, 0, 0, "x", nullptr);
    });
}

// Puts `xml` into a part right before the first `anchor`.
void insertBefore(QByteArray &part, const QByteArray &anchor, const QByteArray &xml)
{
    // Only the first occurrence counts. A missing anchor throws, so the test fails instead of
    // reading an unedited package.
    const qsizetype at = part.indexOf(anchor);
    if (at < 0)
        throw std::runtime_error("anchor not found in the part");
    part.insert(at, xml);
}

} // namespace

// Qt Test runs each private slot as a test, and each *_data slot fills the table that its namesake
// reads through QFETCH.
class TestXlsxStyles : public QObject {
    Q_OBJECT
private slots:
    void fontFamily();
    void cellLooks_data();
    void cellLooks();
    void styledEmptyCells();
    void numberFormatKeptWithLooks();
    void normalFont();
    void colours_data();
    void colours();
    void tint_data();
    void tint();
    void applyTint_data();
    void applyTint();
    void styleIdsOutOfRange_data();
    void styleIdsOutOfRange();
    void differentialFormatsIgnored();
    void layout_data();
    void layout();
    void sheetStates();
    void damagedLayout_data();
    void damagedLayout();
    void manyRowHeights();
    void overlappingColumnsAndStyledEmptyCells();
    void numberFormatIdThatIsNoNumber();
    void firstCellFormatIsTheDefault();
};

// Each row names a 0-based row of column A in looksWorkbook and the looks text expected for it.
// Default fonts read back as Calibri 11 in FF000000.
void TestXlsxStyles::cellLooks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << 0 << "Calibri 11 FF000000";
    QTest::newRow("bold") << 1 << "Calibri 11 b FF000000";
    QTest::newRow("italic, struck") << 2 << "Calibri 11 i s FF000000";
    QTest::newRow("single underline") << 3 << "Calibri 11 u1 FF000000";
    QTest::newRow("double accounting underline") << 4 << "Calibri 11 u4 FF000000";
    QTest::newRow("font name, size, colour") << 5 << "Arial 14.5 FFC00000";
    QTest::newRow("solid fill") << 6 << "Calibri 11 FF000000, fill FF00FF80";
    QTest::newRow("pattern shows its foreground") << 7 << "Calibri 11 FF000000, fill FF0000FF";
    QTest::newRow("borders with colours")
        << 8 << "Calibri 11 FF000000, l thin FF000000, r medium FFFF0000, t dashed FF000000, b double FF00FF00";
    QTest::newRow("more line styles")
        << 9
        << "Calibri 11 FF000000, l hair FF000000, r dotted FF000000, t thick FF000000, b mediumDashDotDot FF000000";
    QTest::newRow("centred, top, wrapped") << 10 << "Calibri 11 FF000000, h2, v1, wrap";
    QTest::newRow("left with indent") << 11 << "Calibri 11 FF000000, h1, indent 2";
    QTest::newRow("centred across, middle") << 12 << "Calibri 11 FF000000, h6, v2";
    QTest::newRow("fill, distributed") << 13 << "Calibri 11 FF000000, h4, v4";
    QTest::newRow("justify") << 14 << "Calibri 11 FF000000, h5";
    QTest::newRow("right") << 15 << "Calibri 11 FF000000, h3";
}

void TestXlsxStyles::cellLooks()
{
    QFETCH(int, row);
    QFETCH(QString, expected);
    // Static, so looksWorkbook is built and read only once for all sixteen data rows.
    static const Workbook book = readXlsx(looksWorkbook());
    // cell() can come back empty where no cell is kept, hence the QVERIFY before dereferencing.
    const auto cell = book.sheets.at(0).cell(std::uint32_t(row), 0);
    QVERIFY(cell);
    QCOMPARE(looks(book, *cell), expected);
}

// A blank cell with a format is kept as an Empty cell with its style. A blank cell without a
// format is not kept at all.
void TestXlsxStyles::styledEmptyCells()
{
    const Workbook book = readXlsx(looksWorkbook());
    const Sheet &sheet = book.sheets.at(0);
    const auto boxed = sheet.cell(0, 2);
    QVERIFY(boxed);
    QCOMPARE(int(boxed->kind), int(CellKind::Empty));
    // format_set_border sets all four sides, so each one reads back as thin and black.
    QCOMPARE(looks(book, *boxed),
             QStringLiteral("Calibri 11 FF000000, l thin FF000000, r thin FF000000, t thin FF000000, "
                            "b thin FF000000"));
    const auto filled = sheet.cell(1, 2);
    QVERIFY(filled);
    QCOMPARE(int(filled->kind), int(CellKind::Empty));
    QCOMPARE(looks(book, *filled), QStringLiteral("Calibri 11 b FF000000, fill FFDDEBF7"));
    QVERIFY(!sheet.cell(2, 2)); // no style of its own: nothing to keep
}

void TestXlsxStyles::numberFormatKeptWithLooks()
{
    const Workbook book = readXlsx(looksWorkbook());
    const auto cell = book.sheets.at(0).cell(0, 1);
    QVERIFY(cell);
    // The number format and the looks come from the same style, so reading one must not lose the
    // other.
    QCOMPARE(book.format(*cell), QStringLiteral("#,##0.00"));
    QCOMPARE(looks(book, *cell), QStringLiteral("Calibri 11 b FF000000, fill FFDDEBF7"));
}

void TestXlsxStyles::normalFont()
{
    // The Normal style's font is its cell style format's, which need not be
    // the first font.
    const QByteArray written = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        lxw_format *f = workbook_add_format(wb);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, 10);
        worksheet_write_string(ws, 0, 0, "x", f);
    });
    // As written, the Normal style uses font 0, Calibri, even though A1's own format uses Arial.
    const Workbook plain = readXlsx(written);
    QCOMPARE(plain.fonts.at(plain.normalFont).name, QStringLiteral("Calibri"));
    const Workbook moved = readXlsx(editStyles(written, [](QByteArray &styles) {
        // Matches the single cell style format up to its fontId="0", keeping the attributes before
        // it as capture 1. The replacement keeps those attributes and points fontId at 1, the
        // Arial 10 font written for A1.
        static const QRegularExpression styleXf(QStringLiteral("<cellStyleXfs count=\"1\"><xf ([^>]*)fontId=\"0\""));
        QString text = QString::fromUtf8(styles);
        // On failure, QVERIFY inside the lambda leaves only the lambda. The test is still marked
        // failed.
        QVERIFY(text.contains(styleXf));
        text.replace(styleXf, QStringLiteral("<cellStyleXfs count=\"1\"><xf \\1fontId=\"1\""));
        styles = text.toUtf8();
    }));
    QCOMPARE(moved.fonts.at(moved.normalFont).name, QStringLiteral("Arial"));
    QCOMPARE(moved.fonts.at(moved.normalFont).size, 10.0);
}

// Each row gives attributes that replace the marker in both the font and the fill, and the colour
// each should read back as. An unresolvable colour leaves the font with no colour ("auto") but
// makes the fill black.
void TestXlsxStyles::colours_data()
{
    QTest::addColumn<QByteArray>("color");
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("fill");
    QTest::newRow("rgb") << QByteArray("rgb=\"FF123456\"") << "FF123456"
                         << "FF123456";
    QTest::newRow("rgb without alpha") << QByteArray("rgb=\"ABCDEF\"") << "FFABCDEF"
                                       << "FFABCDEF";
    // Alpha 00 is read as opaque: the RGB is kept and the alpha becomes FF.
    QTest::newRow("rgb transparent shows opaque") << QByteArray("rgb=\"00ABCDEF\"") << "FFABCDEF"
                                                  << "FFABCDEF";
    // The non-hex digits make the value unusable, so it resolves like an unknown colour.
    QTest::newRow("rgb malformed") << QByteArray("rgb=\"FFGG0000\"") << "auto"
                                   << "FF000000";
    // Indexed colours come from the legacy palette, and 10, 22 and 63 fix three of its entries.
    // Per the row names, 64 and 65 are the system foreground and background.
    QTest::newRow("indexed basic red") << QByteArray("indexed=\"10\"") << "FFFF0000"
                                       << "FFFF0000";
    QTest::newRow("indexed palette entry") << QByteArray("indexed=\"22\"") << "FFC0C0C0"
                                           << "FFC0C0C0";
    QTest::newRow("indexed last entry") << QByteArray("indexed=\"63\"") << "FF333333"
                                        << "FF333333";
    QTest::newRow("indexed 64: system foreground") << QByteArray("indexed=\"64\"") << "auto"
                                                   << "FF000000";
    QTest::newRow("indexed 65: system background") << QByteArray("indexed=\"65\"") << "FFFFFFFF"
                                                   << "FFFFFFFF";
    QTest::newRow("indexed beyond") << QByteArray("indexed=\"200\"") << "auto"
                                    << "FF000000";
    QTest::newRow("auto") << QByteArray("auto=\"1\"") << "auto"
                          << "FF000000";
    // Theme indices follow the order lt1, dk1, lt2, dk2, then the accents and the links, as the
    // row names show. Index 12 lies past the scheme and resolves like an unknown colour.
    QTest::newRow("theme 0: lt1") << QByteArray("theme=\"0\"") << "FFFFFFFF"
                                  << "FFFFFFFF";
    QTest::newRow("theme 1: dk1") << QByteArray("theme=\"1\"") << "FF000000"
                                  << "FF000000";
    QTest::newRow("theme 2: lt2") << QByteArray("theme=\"2\"") << "FFEEECE1"
                                  << "FFEEECE1";
    QTest::newRow("theme 3: dk2") << QByteArray("theme=\"3\"") << "FF1F497D"
                                  << "FF1F497D";
    QTest::newRow("theme 4: accent1") << QByteArray("theme=\"4\"") << "FF4F81BD"
                                      << "FF4F81BD";
    QTest::newRow("theme 9: accent6") << QByteArray("theme=\"9\"") << "FFF79646"
                                      << "FFF79646";
    QTest::newRow("theme 11: followed link") << QByteArray("theme=\"11\"") << "FF800080"
                                             << "FF800080";
    QTest::newRow("theme beyond the scheme") << QByteArray("theme=\"12\"") << "auto"
                                             << "FF000000";
    // A tint shifts a colour's lightness: negative values darken it and positive ones lighten it,
    // as applyTint_data checks on bare colours.
    QTest::newRow("theme lighter") << QByteArray("theme=\"0\" tint=\"-0.14999847407452621\"") << "FFD9D9D9"
                                   << "FFD9D9D9";
    QTest::newRow("theme darker") << QByteArray("theme=\"2\" tint=\"-0.499984740745262\"") << "FF948A54"
                                  << "FF948A54";
    QTest::newRow("theme accent lighter") << QByteArray("theme=\"4\" tint=\"0.39997558519241921\"") << "FF95B2D7"
                                          << "FF95B2D7";
    // A tint applies to an explicit rgb colour too: black lightened by about one half reads back
    // as FF7F7F7F.
    QTest::newRow("rgb with tint") << QByteArray("rgb=\"FF000000\" tint=\"0.499984740745262\"") << "FF7F7F7F"
                                   << "FF7F7F7F";
}

// Font and fill are read from the same cell's style, so one marker edit checks both colour paths
// at once.
void TestXlsxStyles::colours()
{
    QFETCH(QByteArray, color);
    QFETCH(QString, font);
    QFETCH(QString, fill);
    const Workbook book = readXlsx(colourWorkbook(color));
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    const CellStyle &style = book.style(*cell);
    QCOMPARE(hex(book.fonts.at(style.font).color), font);
    QCOMPARE(hex(book.fills.at(style.fill).color), fill);
}

// `what` picks the edit made before reading. It can replace accent1, change dk1's lastClr, remove
// the theme part, or add a custom indexed palette to styles.xml.
void TestXlsxStyles::tint_data()
{
    QTest::addColumn<QString>("what"); // how the colours are changed
    QTest::addColumn<QByteArray>("color");
    QTest::addColumn<QString>("expected");
    // The workbook's own theme, edited: accent1 and dk1 as written by another program.
    QTest::newRow("edited accent1") << "accent1" << QByteArray("theme=\"4\"") << "FF4472C4";
    QTest::newRow("edited accent1 lighter 80%")
        << "accent1" << QByteArray("theme=\"4\" tint=\"0.79998168889431442\"") << "FFD9E2F3";
    QTest::newRow("edited accent1 darker 25%")
        << "accent1" << QByteArray("theme=\"4\" tint=\"-0.249977111117893\"") << "FF2F5497";
    // dk1 is written as a system colour, and the reader is expected to use its lastClr value, here
    // changed to 202020.
    QTest::newRow("dk1 as a system colour's last value") << "dk1" << QByteArray("theme=\"1\"") << "FF202020";
    // With no theme part, theme index 5 is still expected to resolve, to FFC0504D.
    QTest::newRow("no theme part: the default theme") << "none" << QByteArray("theme=\"5\"") << "FFC0504D";
    // A custom indexedColors list supplies index 1. Index 3 lies past its two entries and is still
    // expected to resolve, to FF00FF00.
    QTest::newRow("own indexed palette") << "palette" << QByteArray("indexed=\"1\"") << "FF0A0B0C";
    QTest::newRow("own palette shorter than the legacy one") << "palette" << QByteArray("indexed=\"3\"") << "FF00FF00";
}

void TestXlsxStyles::tint()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, color);
    QFETCH(QString, expected);
    // The marker swap has already happened when this lambda runs. It edits only the theme,
    // relationships or styles part that `what` names.
    const QByteArray package = colourWorkbook(color, [&](QMap<QString, QByteArray> &parts) {
        const QString themePart = QStringLiteral("xl/theme/theme1.xml");
        QVERIFY(parts.contains(themePart));
        if (what == QLatin1String("accent1")) {
            QByteArray &theme = parts[themePart];
            // Checks the exact written accent1 element first, so a change in how the theme is
            // written fails the test instead of leaving accent1 unchanged.
            QVERIFY(theme.contains("<a:accent1><a:srgbClr val=\"4F81BD\"/>"));
            theme.replace("<a:accent1><a:srgbClr val=\"4F81BD\"/>", "<a:accent1><a:srgbClr val=\"4472C4\"/>");
        } else if (what == QLatin1String("dk1")) {
            QByteArray &theme = parts[themePart];
            QVERIFY(theme.contains("lastClr=\"000000\""));
            theme.replace("lastClr=\"000000\"", "lastClr=\"202020\"");
        } else if (what == QLatin1String("none")) {
            // The theme part and its relationship gone.
            parts.remove(themePart);
            // The relationship is removed too, so the package holds neither the theme part nor a
            // reference to it.
            QByteArray &rels = parts[QStringLiteral("xl/_rels/workbook.xml.rels")];
            // Matches one Relationship element whose target ends in theme1.xml. The [^>]* keeps
            // the match inside that single element.
            static const QRegularExpression themeRel(QStringLiteral("<Relationship [^>]*theme1.xml\"/>"));
            QString text = QString::fromUtf8(rels);
            QVERIFY(text.contains(themeRel));
            rels = text.remove(themeRel).toUtf8();
        } else if (what == QLatin1String("palette")) {
            // The palette goes at the end of the stylesheet, just before its closing tag.
            insertBefore(parts[QStringLiteral("xl/styles.xml")], "</styleSheet>",
                         "<colors><indexedColors><rgbColor rgb=\"FF010203\"/><rgbColor rgb=\"FF0A0B0C\"/>"
                         "</indexedColors></colors>");
        }
    });
    const Workbook book = readXlsx(package);
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    QCOMPARE(hex(book.fonts.at(book.style(*cell).font).color), expected);
}

// Rows call xlsx::applyTint directly with an ARGB colour and a tint, without a workbook. Alpha
// stays FF in every expected value.
void TestXlsxStyles::applyTint_data()
{
    QTest::addColumn<uint>("color");
    QTest::addColumn<double>("tint");
    QTest::addColumn<uint>("expected");
    QTest::newRow("no tint") << 0xFF4F81BDu << 0.0 << 0xFF4F81BDu;
    QTest::newRow("full darkening: black") << 0xFF4F81BDu << -1.0 << 0xFF000000u;
    QTest::newRow("full lightening: white") << 0xFF4F81BDu << 1.0 << 0xFFFFFFFFu;
    QTest::newRow("white darker 5%") << 0xFFFFFFFFu << -0.0499893185216834 << 0xFFF2F2F2u;
    QTest::newRow("black lighter 35%") << 0xFF000000u << 0.34998626667073579 << 0xFF595959u;
    // A grey has no hue, so only its lightness moves. Lightening the 0x80 channels by half of the
    // way to white gives 0xC0.
    QTest::newRow("grey keeps no hue") << 0xFF808080u << 0.5 << 0xFFC0C0C0u;
    QTest::newRow("hue and saturation kept") << 0xFF1F497Du << 0.79998168889431442 << 0xFFC7DAF1u;
    // Darkening by a quarter keeps the hue, so F79646 turns into E46B0A rather than a grey.
    QTest::newRow("darker keeps hue") << 0xFFF79646u << -0.249977111117893 << 0xFFE46B0Au;
    // A tint below -1 acts as -1, so any colour goes to black.
    QTest::newRow("beyond -1 is -1") << 0xFF123456u << -7.0 << 0xFF000000u;
}

void TestXlsxStyles::applyTint()
{
    QFETCH(uint, color);
    QFETCH(double, tint);
    QFETCH(uint, expected);
    // Compared as hex strings so a failure prints readable colours.
    QCOMPARE(hex(xlsx::applyTint(color, tint)), hex(expected));
}

// Each row swaps one written id in styles.xml for an id no table holds. The new ids are too large,
// past a signed 32-bit int, and negative.
void TestXlsxStyles::styleIdsOutOfRange_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::newRow("font id") << QByteArray("fontId=\"1\"") << QByteArray("fontId=\"99\"");
    QTest::newRow("fill id") << QByteArray("fillId=\"2\"") << QByteArray("fillId=\"4000000000\"");
    QTest::newRow("border id") << QByteArray("borderId=\"1\"") << QByteArray("borderId=\"-3\"");
}

void TestXlsxStyles::styleIdsOutOfRange()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    // The single format has a bold font, a fill and thin borders, so each table has an entry that
    // can be lost. The `from` strings match this format's written ids.
    const QByteArray written = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        lxw_format *f = workbook_add_format(wb);
        format_set_bold(f);
        format_set_bg_color(f, 0xFF0000);
        format_set_border(f, LXW_BORDER_THIN);
        worksheet_write_string(ws, 0, 0, "x", f);
    });
    const Workbook book = readXlsx(editStyles(written, [&](QByteArray &styles) {
        QVERIFY(styles.contains(from));
        styles.replace(from, to);
    }));
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    // The id beyond its table falls back to the first entry; the others stay.
    const CellStyle &style = book.style(*cell);
    // Indexing below uses [], so the bounds check must come first.
    QVERIFY(style.font < book.fonts.size() && style.fill < book.fills.size() && style.border < book.borders.size());
    const bool fontGone = from.startsWith("fontId"), fillGone = from.startsWith("fillId"),
               borderGone = from.startsWith("borderId");
    // Entry 0 of each table has no bold, no fill colour and no left border. These three
    // comparisons therefore show which single id was replaced.
    QCOMPARE(book.fonts[style.font].bold, !fontGone);
    QCOMPARE(book.fills[style.fill].color.has_value(), !fillGone);
    QCOMPARE(book.borders[style.border].left.style, borderGone ? LineStyle::None : LineStyle::Thin);
}

void TestXlsxStyles::differentialFormatsIgnored()
{
    // A conditional format's font, fill and border live in dxfs: they are
    // not the cell formats' tables.
    const QByteArray written = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        lxw_format *f = workbook_add_format(wb);
        format_set_italic(f);
        worksheet_write_string(ws, 0, 0, "x", f);
    });
    const Workbook book = readXlsx(editStyles(written, [](QByteArray &styles) {
        QVERIFY(styles.contains("<dxfs count=\"0\"/>"));
        // Adds one dxf with a bold red font, a green fill and a thick left border. None of these
        // may reach A1's looks or the table sizes.
        styles.replace("<dxfs count=\"0\"/>", "<dxfs count=\"1\"><dxf><font><b/><color rgb=\"FFFF0000\"/></font>"
                                              "<fill><patternFill><bgColor rgb=\"FF00FF00\"/></patternFill></fill>"
                                              "<border><left style=\"thick\"/></border></dxf></dxfs>");
    }));
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    QCOMPARE(looks(book, *cell), QStringLiteral("Calibri 11 i FF000000"));
    // The table sizes must stay at the counts written for A1's italic format alone, untouched by
    // the dxf.
    QCOMPARE(book.fonts.size(), size_t(2));
    QCOMPARE(book.fills.size(), size_t(2));
    QCOMPARE(book.borders.size(), size_t(1));
}

// Each row names a sheet of layoutWorkbook, the layout part for layoutPart to print, and the
// expected text.
void TestXlsxStyles::layout_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain: no columns") << "Plain"
                                       << "columns"
                                       << "";
    QTest::newRow("plain: no rows") << "Plain"
                                    << "rows"
                                    << "";
    QTest::newRow("plain: view") << "Plain"
                                 << "view"
                                 << "frozen 0x0; grid; tab auto; state 0";
    // A plain sheet has no default column width, a base width of 8 and a default row height of 15.
    QTest::newRow("plain: defaults") << "Plain"
                                     << "defaults"
                                     << "-; 8; 15";
    // Written widths read back with an added fraction: 30 becomes 30.7109375 and the default width
    // becomes 9.140625.
    QTest::newRow("widths, hidden, styled") << "Layout"
                                            << "columns"
                                            << "B:B w30.7109375; C:D w12.7109375 hidden; F:F w9.140625 s";
    QTest::newRow("heights, hidden, styled") << "Layout"
                                             << "rows"
                                             << "2 h40; 4 hidden; 5 s";
    // Merges keep the order in which they were written: the one-row range first, then the
    // three-row one.
    QTest::newRow("merges") << "Layout"
                            << "merges"
                            << "B7:D7; A9:B11";
    QTest::newRow("pane, grid, tab") << "Layout"
                                     << "view"
                                     << "frozen 2x1; no grid; tab FF00B050; state 0";
    QTest::newRow("frozen rows only") << "Heading"
                                      << "view"
                                      << "frozen 25x0; grid; tab auto; state 0";
    QTest::newRow("default row height") << "Heading"
                                        << "defaults"
                                        << "-; 8; 20";
    QTest::newRow("hidden sheet") << "Hidden"
                                  << "view"
                                  << "frozen 0x0; grid; tab auto; state 1";
}

void TestXlsxStyles::layout()
{
    QFETCH(QString, sheet);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    // Static, so the workbook is read once and shared by all layout rows, which only read it.
    static const Workbook book = readXlsx(layoutWorkbook());
    QCOMPARE(layoutPart(book, sheetNamed(book, sheet).layout, what), expected);
}

// Sheet states come from the state attribute in workbook.xml. No attribute means Visible, "hidden"
// means Hidden and "veryHidden" means VeryHidden.
void TestXlsxStyles::sheetStates()
{
    const QByteArray written = buildWorkbook([](lxw_workbook *wb) {
        workbook_add_worksheet(wb, "One");
        workbook_add_worksheet(wb, "Two");
        workbook_add_worksheet(wb, "Three");
    });
    const Workbook book = readXlsx(derive(written, [](QMap<QString, QByteArray> &parts) {
        QByteArray &workbook = parts[QStringLiteral("xl/workbook.xml")];
        QVERIFY(workbook.contains("<sheet name=\"Two\""));
        // The attribute goes before name, so each edited tag still begins with <sheet.
        workbook.replace("<sheet name=\"Two\"", "<sheet state=\"hidden\" name=\"Two\"");
        workbook.replace("<sheet name=\"Three\"", "<sheet state=\"veryHidden\" name=\"Three\"");
    }));
    QCOMPARE(book.sheets.size(), size_t(3));
    QCOMPARE(book.sheets[0].layout.state, SheetState::Visible);
    QCOMPARE(book.sheets[1].layout.state, SheetState::Hidden);
    QCOMPARE(book.sheets[2].layout.state, SheetState::VeryHidden);
}

// Each row inserts raw XML at one of three places in the one-cell workbook's sheet1.xml and checks
// one layout part for damaged or unusual values.
void TestXlsxStyles::damagedLayout_data()
{
    QTest::addColumn<QByteArray>("cols");  // put before sheetData
    QTest::addColumn<QByteArray>("rows");  // put in sheetData, after the written row 1
    QTest::addColumn<QByteArray>("after"); // put after sheetData
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    // A width above 255 is clamped to 255.
    QTest::newRow("width too wide is clamped")
        << QByteArray("<cols><col min=\"1\" max=\"1\" width=\"9999\" customWidth=\"1\"/></cols>") << QByteArray()
        << QByteArray() << "columns"
        << "A:A w255";
    // A negative width is dropped, leaving the span without a width.
    QTest::newRow("negative width is the default") << QByteArray("<cols><col min=\"2\" max=\"2\" width=\"-4\"/></cols>")
                                                   << QByteArray() << QByteArray() << "columns"
                                                   << "B:B";
    // Spans are ordered by first column, and each keeps only the columns no earlier span holds. So
    // 1–2 gives A:B, 2–6 loses column 2 and gives C:F, and 5–8 loses 5 and 6 and gives G:H.
    QTest::newRow("columns out of order and overlapping")
        << QByteArray("<cols><col min=\"5\" max=\"8\" width=\"3\"/><col min=\"1\" max=\"2\" width=\"1\"/>"
                      "<col min=\"2\" max=\"6\" width=\"2\"/></cols>")
        << QByteArray() << QByteArray() << "columns"
        << "A:B w1; C:F w2; G:H w3";
    // A span starting at column 16384 is cut to XFD. Spans with min 0 or with min greater than max
    // are dropped entirely.
    QTest::newRow("column beyond the sheet is cut, none passed over")
        << QByteArray("<cols><col min=\"16384\" max=\"99999\" width=\"4\"/><col min=\"0\" max=\"3\" width=\"5\"/>"
                      "<col min=\"4\" max=\"2\" width=\"6\"/></cols>")
        << QByteArray() << QByteArray() << "columns"
        << "XFD:XFD w4";
    // A height above 409 is clamped to 409. A row with a negative height is left out.
    QTest::newRow("height too tall is clamped, negative passed over")
        << QByteArray() << QByteArray("<row r=\"3\" ht=\"5000\" customHeight=\"1\"/><row r=\"4\" ht=\"-2\"/>")
        << QByteArray() << "rows"
        << "3 h409";
    // A height equal to the default 15 leaves nothing to keep, while 15.5 is kept.
    QTest::newRow("height as the default is not kept")
        << QByteArray() << QByteArray("<row r=\"3\" ht=\"15\"/><row r=\"4\" ht=\"15.5\"/>") << QByteArray() << "rows"
        << "4 h15.5";
    // Row entries are sorted by row number. For a row given twice, the later entry's height, 31,
    // wins.
    QTest::newRow("rows out of order are ordered, the last of a row winning")
        << QByteArray() << QByteArray("<row r=\"9\" ht=\"30\"/><row r=\"5\" hidden=\"1\"/><row r=\"9\" ht=\"31\"/>")
        << QByteArray() << "rows"
        << "5 hidden; 9 h31";
    // A row's s attribute counts only with customFormat. Style 0 has no fill, so the row prints as
    // s0.
    QTest::newRow("row style without customFormat is not the row's")
        << QByteArray() << QByteArray("<row r=\"3\" s=\"0\"/><row r=\"4\" s=\"0\" customFormat=\"1\"/>") << QByteArray()
        << "rows"
        << "4 s0";
    // Single cells, one-cell ranges, columns past the sheet, an empty end and a missing ref are
    // all dropped. $ signs do not prevent a range from being read.
    QTest::newRow("malformed and single-cell merges are passed over")
        << QByteArray() << QByteArray()
        << QByteArray("<mergeCells count=\"6\"><mergeCell ref=\"A1\"/><mergeCell ref=\"B2:B2\"/>"
                      "<mergeCell ref=\"ZZZZ1:A2\"/><mergeCell ref=\"C3:\"/><mergeCell/>"
                      "<mergeCell ref=\"$D$4:$E$5\"/></mergeCells>")
        << "merges"
        << "D4:E5";
    // Only the sheet view's own pane counts. A pane inside customSheetViews leaves the sheet
    // unfrozen.
    QTest::newRow("pane of a custom view is not the sheet's")
        << QByteArray() << QByteArray()
        << QByteArray("<customSheetViews><customSheetView guid=\"{1}\"><pane ySplit=\"3\" topLeftCell=\"A4\" "
                      "state=\"frozen\"/></customSheetView></customSheetViews>")
        << "view"
        << "frozen 0x0; grid; tab auto; state 0";
    // A repeated range is kept once, in the position where it first appears.
    QTest::newRow("a merge given twice is kept once")
        << QByteArray() << QByteArray()
        << QByteArray("<mergeCells count=\"3\"><mergeCell ref=\"B2:C2\"/><mergeCell ref=\"A5:A9\"/>"
                      "<mergeCell ref=\"B2:C2\"/></mergeCells>")
        << "merges"
        << "B2:C2; A5:A9";
    // The corners are swapped so the range runs from top-left to bottom-right.
    QTest::newRow("reversed merge is turned round")
        << QByteArray() << QByteArray() << QByteArray("<mergeCells count=\"1\"><mergeCell ref=\"C5:A2\"/></mergeCells>")
        << "merges"
        << "A2:C5";
}

void TestXlsxStyles::damagedLayout()
{
    QFETCH(QByteArray, cols);
    QFETCH(QByteArray, rows);
    QFETCH(QByteArray, after);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    // An empty byte array skips its insert, so each row touches only the places it needs.
    const QByteArray package = editSheet(oneCellWorkbook(), [&](QByteArray &sheet) {
        if (!cols.isEmpty())
            insertBefore(sheet, "<sheetData", cols);
        if (!rows.isEmpty())
            insertBefore(sheet, "</sheetData>", rows);
        if (!after.isEmpty())
            insertBefore(sheet, "<pageMargins", after);
    });
    const Workbook book = readXlsx(package);
    QCOMPARE(layoutPart(book, book.sheets.at(0).layout, what), expected);
}

// Two cell formats besides the default, by number format: 1 is "0.00", 2 is "0.00%".
QByteArray withTwoFormats(const QByteArray &package, const std::function<void(QByteArray &)> &editSheetPart)
{
    return derive(package, [&](QMap<QString, QByteArray> &parts) {
        QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
        // The two formats are appended after the single default xf that the one-cell workbook
        // writes, so they get indices 1 and 2.
        insertBefore(
            styles, "</cellXfs>",
            "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
            "<xf numFmtId=\"10\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>");
        editSheetPart(parts[QStringLiteral("xl/worksheets/sheet1.xml")]);
    });
}

// Of overlapping column spans the first one holds, for the view and for
// deciding whether an empty cell's own format is worth keeping.
void TestXlsxStyles::overlappingColumnsAndStyledEmptyCells()
{
    const QByteArray package = withTwoFormats(oneCellWorkbook(), [](QByteArray &sheet) {
        // Columns A to C get style 1, and column B is given again with style 2.
        insertBefore(sheet, "<sheetData",
                     "<cols><col min=\"1\" max=\"3\" width=\"9\" style=\"1\"/>"
                     "<col min=\"2\" max=\"2\" width=\"9\" style=\"2\"/></cols>");
        // B2 carries style 2, which differs from its column. C2 carries style 1, the same as its
        // column.
        insertBefore(sheet, "</sheetData>", "<row r=\"2\"><c r=\"B2\" s=\"2\"/><c r=\"C2\" s=\"1\"/></row>");
    });
    const Workbook book = readXlsx(package);
    const Sheet &sheet = book.sheets.at(0);
    // The second span lies wholly inside the first and is dropped, leaving one span with style 1.
    QCOMPARE(sheet.layout.columns.size(), size_t(1));
    // A default Cell given only the column's style lets book.format report that style's number
    // format.
    Cell column;
    column.style = sheet.layout.columns.front().style;
    QCOMPARE(book.format(column), QStringLiteral("0.00"));
    // C2's own style equals the style its column shows, so no cell is kept there.
    QVERIFY(!sheet.cell(1, 2)); // as its column: nothing to keep
    const auto own = sheet.cell(1, 1);
    QVERIFY(own); // unlike its column, which shows "0.00"
    QCOMPARE(book.format(*own), QStringLiteral("0.00%"));
}

// A format whose id is no number is passed over; it does not replace General.
void TestXlsxStyles::numberFormatIdThatIsNoNumber()
{
    const QByteArray package = derive(oneCellWorkbook(), [](QMap<QString, QByteArray> &parts) {
        QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
        // The custom format goes before <fonts, where numFmts belongs in the styles part. A1's
        // format still points at numFmtId 0.
        insertBefore(styles, "<fonts", "<numFmts count=\"1\"><numFmt numFmtId=\"x\" formatCode=\"0.00\"/></numFmts>");
    });
    const Workbook book = readXlsx(package);
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    QCOMPARE(book.format(*cell), QStringLiteral("General"));
}

// The file's first cell format is what a position without a cell of its
// own, in a row and column without formats, shows.
void TestXlsxStyles::firstCellFormatIsTheDefault()
{
    // Replaces only the first numFmtId="0" found after <cellXfs, so the first cell format becomes
    // 10. The cell style formats written before cellXfs stay untouched.
    const QByteArray package = derive(oneCellWorkbook(), [](QMap<QString, QByteArray> &parts) {
        QByteArray &styles = parts[QStringLiteral("xl/styles.xml")];
        const qsizetype at = styles.indexOf("<cellXfs");
        QVERIFY(at >= 0);
        const QByteArray general = "numFmtId=\"0\"";
        const qsizetype first = styles.indexOf(general, at);
        QVERIFY(first >= 0);
        styles.replace(first, general.size(), "numFmtId=\"10\"");
    });
    const Workbook book = readXlsx(package);
    const Sheet &sheet = book.sheets.at(0);
    Cell position;
    // 0-based row 4, column 1 is B5. It has no cell, and neither row 5 nor column B has a format,
    // so the position falls back to the first cell format.
    position.style = effectiveStyle(sheet.layout, sheet.cell(4, 1), 4, 1);
    QCOMPARE(book.format(position), QStringLiteral("0.00%"));
    QCOMPARE(book.format(*sheet.cell(0, 0)), QStringLiteral("0.00%")); // A1 has no format of its own
}

void TestXlsxStyles::manyRowHeights()
{
    // Every one of a million rows with a height of its own: legal, and
    // each is kept, in order.
    constexpr int kRows = 1000000;
    const QByteArray package = editSheet(oneCellWorkbook(), [](QByteArray &sheet) {
        QByteArray rows;
        // Reserves about 30 bytes per row element up front, so the roughly 30 MB buffer does not
        // grow again and again.
        rows.reserve(kRows * 30);
        // Rows start at 2 because row 1 already holds A1. Heights run 16 to 22 through r % 7 and
        // so never equal the default 15.
        for (int r = 2; r <= kRows; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\" ht=\"" + QByteArray::number(16 + r % 7) + "\"/>";
        insertBefore(sheet, "</sheetData>", rows);
    });
    const Workbook book = readXlsx(package);
    const std::vector<RowFormat> &rows = book.sheets.at(0).layout.rows;
    // No height here is the default 15: every row is kept.
    QCOMPARE(rows.size(), size_t(kRows - 1));
    // The first kept row is 0-based row 1, the first one inserted. The last has height 16 +
    // 1000000 % 7 = 16 + 1 = 17.
    QCOMPARE(rows.front().row, 1u);
    QCOMPARE(*rows.back().height, double(16 + kRows % 7));
    // Although the rows are written in order, the reader must still hand them back sorted by row
    // number.
    QVERIFY(
        std::is_sorted(rows.begin(), rows.end(), [](const RowFormat &a, const RowFormat &b) { return a.row < b.row; }));
}

// A font's kind of face, which stands in when the machine lacks the font.
void TestXlsxStyles::fontFamily()
{
    // The family values 1, 3 and 4 double as row numbers, so each font lands on a row of its own.
    const std::uint8_t families[] = {1, 3, 4};
    const QByteArray package = buildWorkbook([&](lxw_workbook *wb) {
        // A null name lets libxlsxwriter choose the sheet's name itself.
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        for (const std::uint8_t family : families) {
            lxw_format *format = workbook_add_format(wb);
            // All three fonts share one name, so family is the only difference between them.
            format_set_font_name(format, "Nicio Fata");
            format_set_font_family(format, family);
            worksheet_write_string(ws, family, 0, "x", format);
        }
    });
    const auto familyAt = [](const Workbook &book, std::uint32_t row) {
        // Follows row to cell, then cell to style to font, and returns the font's family as an
        // int.
        return int(book.fonts.at(book.style(*book.sheets[0].cell(row, 0)).font).family);
    };
    const Workbook book = readXlsx(package);
    for (const std::uint8_t family : families)
        QCOMPARE(familyAt(book, family), int(family));
    // A value past the kinds the format knows is not taken.
    const Workbook odd = readXlsx(derive(package, [](QMap<QString, QByteArray> &parts) {
        // Only the font with family 4 is rewritten, to 9. The family 3 font is left as it was for
        // comparison.
        parts[QStringLiteral("xl/styles.xml")].replace("<family val=\"4\"/>", "<family val=\"9\"/>");
    }));
    // A family value of 9 is not taken, so that font reads back with family 0.
    QCOMPARE(familyAt(odd, 4), 0);
    QCOMPARE(familyAt(odd, 3), 3);
}

// Runs the tests without a GUI application. The moc include provides the Q_OBJECT code for a class
// declared in a .cpp file.
QTEST_GUILESS_MAIN(TestXlsxStyles)
#include "tst_xlsxstyles.moc"
