// The runs of texts formatted in parts, as the reader takes them from
// shared strings (<si>) and inline strings (<is>): each run's font from its
// <rPr>, the phonetic runs left out, and the cell's text its characters only.
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QtTest>

#include <cstring>

#include <xlsxwriter.h>

using namespace wifv;
using namespace wifv::test;

namespace {

// Gives each underline kind the spelling the expected run strings use, which matches the val
// attribute in the test XML. The "?" after the switch is reached only by a value outside the five
// enumerators.
const char *underlineName(FontStyle::Underline u)
{
    switch (u) {
    case FontStyle::Underline::None: return "none";
    case FontStyle::Underline::Single: return "single";
    case FontStyle::Underline::Double: return "double";
    case FontStyle::Underline::SingleAccounting: return "singleAccounting";
    case FontStyle::Underline::DoubleAccounting: return "doubleAccounting";
    }
    return "?";
}

// The properties a run font sets, in a fixed order.
QString describedFont(const RunFont &run)
{
    // Only the fields that the run's sets() flags mark are described, so a field left at its
    // default but not set never shows. For example, <b val="0"/> sets Bold to false and gives
    // "!b", while a run with no <b> gives nothing for boldness.
    const FontStyle &f = run.font;
    QStringList p;
    if (run.sets(RunFont::Name))
        p << f.name;
    if (run.sets(RunFont::Size))
        p << QStringLiteral("sz%1").arg(f.size);
    if (run.sets(RunFont::Bold))
        p << (f.bold ? "b" : "!b");
    if (run.sets(RunFont::Italic))
        p << (f.italic ? "i" : "!i");
    if (run.sets(RunFont::Underline))
        p << QStringLiteral("u:%1").arg(underlineName(f.underline));
    if (run.sets(RunFont::Strike))
        p << (f.strike ? "strike" : "!strike");
    // An unset optional colour reads "auto". Otherwise the ARGB value prints in lowercase hex, so
    // 0xFFE00000 becomes "ffe00000", the form the expected strings use.
    if (run.sets(RunFont::Color))
        p << (f.color ? QString::number(*f.color, 16) : QStringLiteral("auto"));
    // Setting the vertical property covers three cases: superscript, subscript, and anything else,
    // which reads as "baseline".
    if (run.sets(RunFont::Vertical))
        p << (run.script == RunFont::Script::Superscript ? "super"
              : run.script == RunFont::Script::Subscript ? "sub"
                                                         : "baseline");
    // A run font that sets nothing joins to "", so its piece reads as "text{}".
    return p.join(u',');
}

// The runs of a text cell as "piece{font}|...", each piece the characters
// its start and length take from the cell's text; a gap between runs or
// runs that fall short of the text's end show as "<gap>".
QString describedRuns(const Workbook &book, const Cell &cell)
{
    // Run starts and lengths are used here as QString positions, which are UTF-16 units. That is
    // why a character past U+FFFF spans two of them.
    const QString text = book.text(cell);
    QStringList parts;
    // at holds where the previous run ended. It starts at 0, so a first run that does not begin at
    // the text's start yields a leading "<gap>".
    qsizetype at = 0;
    // A plain text yields no runs, so parts stays empty and the function returns "". The runs
    // tests expect exactly that for plain strings.
    for (const TextRun &run : book.richTexts.runs(cell.text)) {
        if (qsizetype(run.start) != at)
            parts << QStringLiteral("<gap>");
        parts << text.mid(run.start, run.length) + u'{' + describedFont(book.richTexts.font(run.font)) + u'}';
        // For "Bold plain" with runs (0,4) and (4,6), at goes 4 then 10. That equals the text
        // size, so no trailing gap is added.
        at = qsizetype(run.start) + qsizetype(run.length);
    }
    // The isEmpty check keeps a plain text at "" rather than reporting the whole text as a gap.
    if (!parts.isEmpty() && at != text.size())
        parts << QStringLiteral("<gap>");
    return parts.join(u'|');
}

// A workbook whose first sheet's sheetData is `sheetData` and whose one
// shared string is `si` (the content of <si>); with no `si` the string
// stays "MARKER".
QByteArray packageOf(const QByteArray &sheetData, const QByteArray &si = {}, const QByteArray &fontColor = {})
{
    // Built once and reused as the base of every package. Writing "MARKER" to A1 puts a
    // <si><t>MARKER</t></si> into sharedStrings.xml, which the si replacement below looks for.
    static const QByteArray good = buildWorkbook([](lxw_workbook *wb) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
        worksheet_write_string(ws, 0, 0, "MARKER", nullptr);
    });
    // The lambda edits the package's parts in place, keyed by their path inside the package.
    return derive(good, [&](QMap<QString, QByteArray> &parts) {
        QByteArray &sheet = parts["xl/worksheets/sheet1.xml"];
        // from..to spans the whole sheetData element, closing tag included, so the replacement
        // swaps all rows for the given ones.
        const qsizetype from = sheet.indexOf("<sheetData>");
        const qsizetype to = sheet.indexOf("</sheetData>") + qsizetype(strlen("</sheetData>"));
        sheet.replace(from, to - from, "<sheetData>" + sheetData + "</sheetData>");
        if (!si.isEmpty())
            parts["xl/sharedStrings.xml"].replace("<si><t>MARKER</t></si>", "<si>" + si + "</si>");
        // QByteArray::replace changes each <color theme="1"/> in styles.xml, so the fonts there
        // take the given colour element instead.
        if (!fontColor.isEmpty())
            parts["xl/styles.xml"].replace("<color theme=\"1\"/>", "<color " + fontColor + "/>");
    });
}

// The workbook whose cell A1 holds the string with this content, shared or inline.
Workbook readString(const QByteArray &content, bool inlined, const QByteArray &fontColor = {})
{
    // Inline strings go into <is> on a cell with t="inlineStr", and sharedStrings.xml is left
    // untouched. Shared strings put index 0 in <v> on a t="s" cell and put the content in the
    // single <si>.
    if (inlined)
        return readXlsx(
            packageOf("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" + content + "</is></c></row>", {}, fontColor));
    return readXlsx(packageOf("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", content, fontColor));
}

// One rich string of many formats written by libxlsxwriter, and the same
// characters plain in the cell below.
QByteArray writtenRichStrings(bool inlineStrings)
{
    // Cell A1 holds the rich string, A2 the same characters plain, and A3 other plain text. The
    // flag is handed to buildWorkbook along with the callback.
    return buildWorkbook(
        [](lxw_workbook *wb) {
            lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
            lxw_format *red = workbook_add_format(wb);
            format_set_bold(red);
            format_set_font_color(red, 0xE00000);
            lxw_format *blue = workbook_add_format(wb);
            format_set_font_color(blue, 0x0070C0);
            format_set_font_script(blue, LXW_FONT_SUPERSCRIPT);
            format_set_underline(blue, LXW_UNDERLINE_DOUBLE_ACCOUNTING);
            format_set_font_name(blue, "Arial");
            format_set_font_size(blue, 14);
            lxw_format *other = workbook_add_format(wb);
            format_set_italic(other);
            format_set_font_strikeout(other);
            format_set_font_script(other, LXW_FONT_SUBSCRIPT);
            format_set_underline(other, LXW_UNDERLINE_SINGLE);
            // A null format gives the first run no font of its own, which is expected back as
            // "plain {}".
            lxw_rich_string_tuple a = {nullptr, const_cast<char *>("plain ")};
            lxw_rich_string_tuple b = {red, const_cast<char *>("Red")};
            lxw_rich_string_tuple c = {blue, const_cast<char *>(" blue")};
            lxw_rich_string_tuple d = {other, const_cast<char *>("₂ș")};
            // The tuple list must end with nullptr so libxlsxwriter can find its length.
            lxw_rich_string_tuple *rich[] = {&a, &b, &c, &d, nullptr};
            worksheet_write_rich_string(ws, 0, 0, rich, nullptr);
            // Same characters as A1, so this row checks that reading a rich string leaves no runs
            // on a plain cell whose text matches it.
            worksheet_write_string(ws, 1, 0, "plain Red blue₂ș", nullptr);
            worksheet_write_string(ws, 2, 0, "only plain", nullptr);
        },
        inlineStrings);
}

} // namespace

// QtTest runs each private slot. Each X_data slot fills the table that slot X then runs once per
// row.
class TestXlsxRichText : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void writtenByLibxlsxwriter_data();
    void writtenByLibxlsxwriter();
    void coloursAsTheStylesResolveThem_data();
    void coloursAsTheStylesResolveThem();
    void plainTextsKeepNoRuns_data();
    void plainTextsKeepNoRuns();
};

void TestXlsxRichText::runs_data()
{
    QTest::addColumn<QByteArray>("content"); // of <si> or <is>
    QTest::addColumn<bool>("inlined");
    QTest::addColumn<QString>("text");
    // An empty expected runs string means describedRuns returns "" and the workbook stores no runs
    // at all.
    QTest::addColumn<QString>("runs"); // empty: a plain text
    struct Case {
        const char *name;
        const char *content;
        const char *text;
        const char *runs;
    };
    // Each case is the content of one <si> or <is>, the cell text expected, and the runs as
    // describedRuns prints them.
    const Case cases[] = {
        {"bold word, then plain", "<r><rPr><b/></rPr><t>Bold</t></r><r><t xml:space=\"preserve\"> plain</t></r>",
         "Bold plain", "Bold{b}| plain{}"},
        {"first run without properties", "<r><t>a</t></r><r><rPr><i/></rPr><t>b</t></r>", "ab", "a{}|b{i}"},
        {"face and size; family, charset and scheme play no part",
         "<r><rPr><rFont val=\"Arial\"/><sz val=\"14\"/><family val=\"2\"/><charset val=\"238\"/>"
         "<scheme val=\"minor\"/></rPr><t>A</t></r><r><t>b</t></r>",
         "Ab", "A{Arial,sz14}|b{}"},
        {"flags switched off", "<r><rPr><b val=\"0\"/><i val=\"false\"/><strike val=\"0\"/></rPr><t>a</t></r>", "a",
         "a{!b,!i,!strike}"},
        {"underline kinds",
         "<r><rPr><u/></rPr><t>1</t></r><r><rPr><u val=\"double\"/></rPr><t>2</t></r>"
         "<r><rPr><u val=\"singleAccounting\"/></rPr><t>3</t></r>"
         "<r><rPr><u val=\"doubleAccounting\"/></rPr><t>4</t></r><r><rPr><u val=\"none\"/></rPr><t>5</t></r>",
         "12345", "1{u:single}|2{u:double}|3{u:singleAccounting}|4{u:doubleAccounting}|5{u:none}"},
        {"strike", "<r><t>a</t></r><r><rPr><strike/></rPr><t>b</t></r>", "ab", "a{}|b{strike}"},
        {"colours by rgb, theme, legacy index and automatic",
         "<r><rPr><color rgb=\"FFE00000\"/></rPr><t>r</t></r><r><rPr><color theme=\"4\"/></rPr><t>t</t></r>"
         "<r><rPr><color indexed=\"10\"/></rPr><t>i</t></r><r><rPr><color auto=\"1\"/></rPr><t>a</t></r>",
         "rtia", "r{ffe00000}|t{ff4f81bd}|i{ffff0000}|a{auto}"},
        {"superscript and subscript",
         "<r><t>x</t></r><r><rPr><vertAlign val=\"superscript\"/></rPr><t>2</t></r>"
         "<r><rPr><vertAlign val=\"subscript\"/></rPr><t>i</t></r>",
         "x2i", "x{}|2{super}|i{sub}"},
        {"phonetic runs are no part of the text",
         "<r><rPr><b/></rPr><t>漢</t></r><r><t>字</t></r><rPh sb=\"0\" eb=\"1\"><t>かん</t></rPh>"
         "<phoneticPr fontId=\"0\"/>",
         "漢字", "漢{b}|字{}"},
        {"text outside the runs in the cell's font", "<t>lead </t><r><rPr><i/></rPr><t>it</t></r><t> tail</t>",
         "lead it tail", "lead {}|it{i}| tail{}"},
        {"characters past U+FFFF count two units", "<r><rPr><b/></rPr><t>😀a</t></r><r><t>b😀</t></r>", "😀ab😀",
         "😀a{b}|b😀{}"},
        {"escape inside a run", "<r><rPr><b/></rPr><t>_x0041_b</t></r><r><t>c_x000A_</t></r>", "Abc\n", "Ab{b}|c\n{}"},
        {"escape written across two runs reads plain", "<r><rPr><b/></rPr><t>_x00</t></r><r><t>41_z</t></r>", "Az", ""},
        {"surrogate pair escaped across two runs reads plain",
         "<r><rPr><b/></rPr><t>_xD83D_</t></r><r><t>_xDE00_</t></r>", "😀", ""},
        {"runs without properties read plain", "<r><t>a</t></r><r><t>b</t></r>", "ab", ""},
        {"empty properties read plain", "<r><rPr/><t>a</t></r><r><t>b</t></r>", "ab", ""},
        {"properties that play no part read plain",
         "<r><rPr><family val=\"2\"/><charset val=\"238\"/></rPr><t>a</t></r><r><t>b</t></r>", "ab", ""},
        {"a formatted run without characters reads plain", "<r><rPr><b/></rPr><t></t></r><r><t>ab</t></r>", "ab", ""},
        {"one run formatted whole", "<r><rPr><b/></rPr><t>all</t></r>", "all", "all{b}"},
        {"neighbouring runs of one font join",
         "<r><rPr><b/></rPr><t>a</t></r><r><rPr><b/></rPr><t>b</t></r><r><t>c</t></r>", "abc", "ab{b}|c{}"},
        {"an empty run between two of one font",
         "<r><rPr><b/></rPr><t>a</t></r><r><rPr><i/></rPr><t/></r><r><rPr><b/></rPr><t>b</t></r>", "ab", "ab{b}"},
        {"plain string", "<t>plain</t>", "plain", ""},
    };
    // Every case runs twice, once as a shared string and once as an inline string, with rows named
    // "shared, …" or "inline, …".
    for (const bool inlined : {false, true})
        for (const Case &c : cases)
            QTest::addRow("%s, %s", inlined ? "inline" : "shared", c.name)
                << QByteArray(c.content) << inlined << QString::fromUtf8(c.text) << QString::fromUtf8(c.runs);
}

void TestXlsxRichText::runs()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, inlined);
    QFETCH(QString, text);
    QFETCH(QString, runs);
    // Builds a fresh package per row with the content in A1.
    const Workbook book = readString(content, inlined);
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    QCOMPARE(cell->kind, CellKind::Text);
    QCOMPARE(book.text(*cell), text);
    QCOMPARE(describedRuns(book, *cell), runs);
    // Ties the store's emptiness to the expectation, so a plain case also proves that no runs were
    // kept anywhere in the workbook.
    QCOMPARE(book.richTexts.empty(), runs.isEmpty());
}

void TestXlsxRichText::writtenByLibxlsxwriter_data()
{
    QTest::addColumn<bool>("inlined");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("runs");
    // The red and subscript runs are expected with Calibri, size 11 and, for the last, ff000000,
    // though their formats set none of these. So the reader reports those properties as set for
    // these runs.
    const QString rich = QStringLiteral("plain {}|Red{Calibri,sz11,b,ffe00000}| blue{Arial,sz14,u:doubleAccounting,"
                                        "ff0070c0,super}|₂ș{Calibri,sz11,i,u:single,strike,ff000000,sub}");
    for (const bool inlined : {false, true}) {
        const char *mode = inlined ? "inline" : "shared";
        QTest::addRow("%s, rich string", mode) << inlined << 0 << "plain Red blue₂ș" << rich;
        QTest::addRow("%s, the same characters plain", mode) << inlined << 1 << "plain Red blue₂ș"
                                                             << "";
        QTest::addRow("%s, other characters plain", mode) << inlined << 2 << "only plain"
                                                          << "";
    }
}

void TestXlsxRichText::writtenByLibxlsxwriter()
{
    QFETCH(bool, inlined);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, runs);
    // The whole workbook is rebuilt for each row. row is 0-based, so 0, 1 and 2 pick A1, A2 and
    // A3.
    const Workbook book = readXlsx(writtenRichStrings(inlined));
    const auto cell = book.sheets.at(0).cell(std::uint32_t(row), 0);
    QVERIFY(cell);
    QCOMPARE(book.text(*cell), text);
    QCOMPARE(describedRuns(book, *cell), runs);
}

void TestXlsxRichText::coloursAsTheStylesResolveThem_data()
{
    QTest::addColumn<QByteArray>("color"); // a colour element's attributes
    QTest::addColumn<bool>("inlined");
    // Covers rgb with and without an alpha byte, theme, theme with a negative tint, rgb with a
    // tint, and indexed with and without a tint.
    const char *const colours[] = {
        "rgb=\"FF123456\"",
        "rgb=\"123456\"",
        "theme=\"5\"",
        "theme=\"4\" tint=\"-0.249977111117893\"",
        "theme=\"0\" tint=\"-0.499984740745262\"",
        "rgb=\"FF0070C0\" tint=\"0.5\"",
        "indexed=\"12\"",
        "indexed=\"12\" tint=\"0.3\"",
    };
    for (const bool inlined : {false, true})
        for (const char *colour : colours)
            QTest::addRow("%s, %s", inlined ? "inline" : "shared", colour) << QByteArray(colour) << inlined;
}

void TestXlsxRichText::coloursAsTheStylesResolveThem()
{
    QFETCH(QByteArray, color);
    QFETCH(bool, inlined);
    // The cell's font and a run take the same colour element.
    const Workbook book = readString("<r><rPr><color " + color + "/></rPr><t>a</t></r><r><t>b</t></r>", inlined, color);
    const auto cell = book.sheets.at(0).cell(0, 0);
    QVERIFY(cell);
    const auto runs = book.richTexts.runs(cell->text);
    // Two runs are expected: the coloured "a" and the plain "b".
    QCOMPARE(runs.size(), size_t(2));
    const RunFont &run = book.richTexts.font(runs[0].font);
    QVERIFY(run.sets(RunFont::Color));
    // style(*cell).font is an index into book.fonts.
    const std::optional<Argb> cellColor = book.fonts.at(book.style(*cell).font).color;
    QVERIFY(cellColor);
    QCOMPARE(run.font.color, cellColor);
    // The cell's own colour element was read, not the default one.
    QVERIFY(*cellColor != 0xFF000000);
}

void TestXlsxRichText::plainTextsKeepNoRuns_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QString>("runsByRow"); // the runs of A1, A2, ... separated by "/"
    // Both texts read "ab", so rows differ only in formatting.
    const QByteArray rich = "<is><r><rPr><b/></rPr><t>a</t></r><r><t>b</t></r></is>";
    const QByteArray plain = "<is><t>ab</t></is>";
    // Builds row r holding one inline-string cell in column A.
    auto row = [](int r, const QByteArray &is) {
        return "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\" t=\"inlineStr\">" +
               is + "</c></row>";
    };
    // Runs per row are joined by "/", and a plain row contributes an empty part, as in
    // "/a{b}|b{}".
    QTest::newRow("plain inline text before the rich one") << row(1, plain) + row(2, rich) << "/a{b}|b{}";
    QTest::newRow("plain inline text after the rich one") << row(1, rich) + row(2, plain) << "a{b}|b{}/";
    QTest::newRow("two rich inline texts alike") << row(1, rich) + row(2, rich) << "a{b}|b{}/a{b}|b{}";
    QTest::newRow("plain inline texts only") << row(1, plain) + row(2, plain) << "/";
}

void TestXlsxRichText::plainTextsKeepNoRuns()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QString, runsByRow);
    const Workbook book = readXlsx(packageOf(sheetData));
    QStringList found;
    // Every row of the table has exactly two cells, A1 and A2, and both must read "ab" whatever
    // their formatting.
    for (std::uint32_t r = 0; r < 2; ++r) {
        const auto cell = book.sheets.at(0).cell(r, 0);
        QVERIFY(cell);
        QCOMPARE(book.text(*cell), QStringLiteral("ab"));
        found << describedRuns(book, *cell);
    }
    QCOMPARE(found.join(u'/'), runsByRow);
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestXlsxRichText)
#include "tst_xlsxrichtext.moc"
