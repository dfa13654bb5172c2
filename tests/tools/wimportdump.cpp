// wimport-dump [--recalc] FILE...
//
// Reads each workbook as the import window loads it and prints what the
// program sees in it, one item a line, fields separated by a tab (with
// --recalc every formula is calculated after the load, and the CELL lines
// carry the calculated results instead of those the file stores):
//
//   FILE  <path as given>
//   LOAD  ok <ms> | fail <ms> <message>      (nothing more for a failed file)
//   BOOK  <1904 dates 1|0> <active sheet or -1> <sheet count>
//   SHEET <index> <name> <active 1|0> <chart sheet 1|0> <cells with a value>
//   CELL  <reference> <kind> <value> <number format> <date|time|other> <text> <shown>
//   NOTE  <reference> <author> <always shown 1|0> <text>   (after the sheet's cells)
//   LINK  <reference or range> <web|mail|place|unsafe> <address> <display> <tip>   (after the notes)
//   PICTURE <order> <anchor> <name> <image part>
//   SHAPE <order> <anchor> <name> <geometry> <fill> <outline> <outline EMU> <rotation> <text>
//   CHART <order> <anchor> <name> <kind> <title>          (the drawing, after the links)
//
// An anchor is FROM:TO (two-cell), FROM+WxH (one-cell, EMU) or @X,Y+WxH
// (absolute, EMU), FROM and TO a reference with its offsets in EMU
// (B2[9525,0]); an object inside a group adds the share of the anchor it
// lies in ({left,top,width,height}). Colours are #AARRGGBB or "none"; a
// shape's text has its paragraphs joined by a line feed.
//
// Kind is s, n, b or e for a text, number, logical or error value, and f:none,
// f:s, f:n, f:b or f:e for a formula by its cached result. Value is the text
// for texts and errors, the shortest form that reads back as the same double
// for numbers, 1 or 0 for logicals, the result by the same rules for formulas
// (empty without a result). The text is the cell's text as Importa sends it,
// and the shown field what the view shows for the cell by its number format
// (before it is fitted to a column: "#" signs and fills depend on the width;
// a date out of the calendar's range shows nothing), both in the regional
// settings the program takes from the environment.
// Backslash, tab, line feed and carriage return in texts are written as \\,
// \t, \n and \r, so every item stays on one line.
//
// Exits 0 when every file could be printed, whatever loaded; 2 without files,
// 1 when the output cannot be written.

#include "celltext.h"
#include "displayformat.h"
#include "errors.h"
#include "recalc.h"
#include "regional.h"
#include "workbook.h"
#include "workbookfile.h"
#include "xlsxreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace wifv;

namespace {

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The shortest text that reads back as the same double.
QString shortestNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// One item a line on standard output, in UTF-8; remembers a failed write.
class Output {
public:
    void line(std::initializer_list<QString> fields) { line(QStringList(fields)); }
    void line(const QStringList &fields)
    {
        QString text;
        bool first = true;
        for (const QString &field : fields) {
            if (!first)
                text += u'\t';
            text += field;
            first = false;
        }
        text += u'\n';
        const QByteArray bytes = text.toUtf8();
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
            m_failed = true;
    }

    bool finish()
    {
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            m_failed = true;
        return !m_failed;
    }

private:
    bool m_failed = false;
};

// The file as the import window loads it: read whole and closed before
// parsing, then given to the workbook reader with its limits.
Workbook loadWorkbook(const QString &path)
{
    return readXlsx(readWorkbookFile(path));
}

QString kindOf(const Cell &cell)
{
    auto result = [](ResultKind kind) {
        switch (kind) {
        case ResultKind::None: return QStringLiteral("f:none");
        case ResultKind::Text: return QStringLiteral("f:s");
        case ResultKind::Number: return QStringLiteral("f:n");
        case ResultKind::Logical: return QStringLiteral("f:b");
        case ResultKind::Error: return QStringLiteral("f:e");
        }
        return QString();
    };
    switch (cell.kind) {
    case CellKind::Empty: return QString();
    case CellKind::Text: return QStringLiteral("s");
    case CellKind::Number: return QStringLiteral("n");
    case CellKind::Logical: return QStringLiteral("b");
    case CellKind::Error: return QStringLiteral("e");
    case CellKind::Formula: return result(cell.result);
    }
    return QString();
}

QString valueOf(const Workbook &book, const Cell &cell)
{
    ResultKind kind = cell.result;
    switch (cell.kind) {
    case CellKind::Empty: return QString();
    case CellKind::Text: kind = ResultKind::Text; break;
    case CellKind::Number: kind = ResultKind::Number; break;
    case CellKind::Logical: kind = ResultKind::Logical; break;
    case CellKind::Error: kind = ResultKind::Error; break;
    case CellKind::Formula: break;
    }
    switch (kind) {
    case ResultKind::None: return QString();
    case ResultKind::Text:
    case ResultKind::Error: return book.text(cell);
    case ResultKind::Number: return shortestNumber(cell.number);
    case ResultKind::Logical: return cell.number != 0 ? QStringLiteral("1") : QStringLiteral("0");
    }
    return QString();
}

QString pointText(const CellPoint &point)
{
    return columnLetters(point.column) + QString::number(point.row + 1) +
           QStringLiteral("[%1,%2]").arg(point.columnOffset).arg(point.rowOffset);
}

QString anchorText(const PictureAnchor &anchor, const DrawingFrame &frame)
{
    const QString size = QStringLiteral("+%1x%2").arg(anchor.width).arg(anchor.height);
    QString text;
    switch (anchor.kind) {
    case AnchorKind::TwoCell: text = pointText(anchor.from) + u':' + pointText(anchor.to); break;
    case AnchorKind::OneCell: text = pointText(anchor.from) + size; break;
    case AnchorKind::Absolute: text = QStringLiteral("@%1,%2").arg(anchor.x).arg(anchor.y) + size; break;
    }
    if (!(frame == DrawingFrame{}))
        text += QStringLiteral("{%1,%2,%3,%4}").arg(frame.left).arg(frame.top).arg(frame.width).arg(frame.height);
    return text;
}

QString colorText(std::optional<std::uint32_t> color)
{
    return color ? u'#' + QString::number(*color, 16).toUpper().rightJustified(8, u'0') : QStringLiteral("none");
}

QString geometryName(ShapeGeometry geometry)
{
    switch (geometry) {
    case ShapeGeometry::Rect: return QStringLiteral("rect");
    case ShapeGeometry::RoundRect: return QStringLiteral("roundRect");
    case ShapeGeometry::Ellipse: return QStringLiteral("ellipse");
    case ShapeGeometry::Line: return QStringLiteral("line");
    case ShapeGeometry::Triangle: return QStringLiteral("triangle");
    }
    return {};
}

QString chartKindText(ChartKind kind)
{
    static const char *const kNames[] = {"unknown", "bar",     "column", "line",   "pie",   "doughnut",
                                         "area",    "scatter", "radar",  "bubble", "stock", "surface"};
    return QString::fromLatin1(kNames[size_t(kind)]);
}

QString shapeText(const ShapeText &text)
{
    QStringList paragraphs;
    for (const ShapeParagraph &paragraph : text.paragraphs) {
        QString line;
        for (const ShapeRun &run : paragraph.runs)
            line += run.text;
        paragraphs.push_back(line);
    }
    return paragraphs.join(u'\n');
}

// The objects of a sheet's drawing, in the order they are drawn.
void dumpDrawing(Output &out, const Sheet &sheet)
{
    std::vector<std::pair<std::uint32_t, QStringList>> lines;
    for (const Picture &p : sheet.pictures)
        lines.push_back({p.order,
                         {QStringLiteral("PICTURE"), QString::number(p.order), anchorText(p.anchor, p.frame),
                          escaped(p.name), p.media ? escaped(p.media->name) : QString()}});
    for (const Shape &s : sheet.shapes)
        lines.push_back({s.order,
                         {QStringLiteral("SHAPE"), QString::number(s.order), anchorText(s.anchor, s.frame),
                          escaped(s.name), geometryName(s.geometry), colorText(s.fill), colorText(s.outline.color),
                          QString::number(s.outline.width), QString::number(s.rotation), escaped(shapeText(s.text))}});
    for (const Chart &c : sheet.charts)
        lines.push_back({c.order,
                         {QStringLiteral("CHART"), QString::number(c.order), anchorText(c.anchor, c.frame),
                          escaped(c.name), chartKindText(c.kind), escaped(c.title)}});
    std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &line : lines)
        out.line(line.second);
}

QString classOf(FormatClass format)
{
    switch (format) {
    case FormatClass::DateTime: return QStringLiteral("date");
    case FormatClass::TimeOnly: return QStringLiteral("time");
    case FormatClass::Other: break;
    }
    return QStringLiteral("other");
}

QString kindOf(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Web: return QStringLiteral("web");
    case LinkKind::Mail: return QStringLiteral("mail");
    case LinkKind::Place: return QStringLiteral("place");
    case LinkKind::Unsafe: break;
    }
    return QStringLiteral("unsafe");
}

// "B2", or "B2:D4" for a range.
QString rangeOf(const CellRange &range)
{
    QString first = columnLetters(range.firstColumn) + QString::number(range.firstRow + 1);
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn)
        return first;
    return first + u':' + columnLetters(range.lastColumn) + QString::number(range.lastRow + 1);
}

struct Placed {
    std::uint32_t row, column;
    Cell cell;
};

// The cells of a sheet that hold a value, rows in order, then columns.
std::vector<Placed> cellsOf(const Sheet &sheet)
{
    std::vector<Placed> cells;
    cells.reserve(sheet.cellCount());
    sheet.forEachCell([&](std::uint32_t row, std::uint32_t column, const Cell &cell) {
        if (cell.kind != CellKind::Empty)
            cells.push_back({row, column, cell});
    });
    return cells;
}

struct Options {
    RegionalSettings regional;
    bool recalculate = false;
};

void dump(Output &out, const QString &path, const Options &options, const DisplayFormatter &formatter)
{
    const RegionalSettings &regional = options.regional;
    out.line({QStringLiteral("FILE"), escaped(path)});
    QElapsedTimer timer;
    timer.start();
    Workbook book;
    try {
        book = loadWorkbook(path);
    } catch (const std::exception &e) {
        out.line({QStringLiteral("LOAD"), QStringLiteral("fail"), QString::number(timer.elapsed()),
                  escaped(exceptionMessage(e))});
        return;
    }
    out.line({QStringLiteral("LOAD"), QStringLiteral("ok"), QString::number(timer.elapsed())});
    if (options.recalculate)
        calc::Recalculator(book, calc::CalcContext{regional, {}}).recalculateAll();
    out.line({QStringLiteral("BOOK"), QString::number(book.date1904 ? 1 : 0), QString::number(book.activeSheet),
              QString::number(book.sheets.size())});
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet &sheet = book.sheets[i];
        const std::vector<Placed> cells = cellsOf(sheet);
        out.line({QStringLiteral("SHEET"), QString::number(i), escaped(sheet.name),
                  QString::number(int(i) == book.activeSheet ? 1 : 0), QString::number(sheet.chart ? 1 : 0),
                  QString::number(cells.size())});
        for (const Placed &p : cells)
            out.line({QStringLiteral("CELL"), columnLetters(p.column) + QString::number(p.row + 1), kindOf(p.cell),
                      escaped(valueOf(book, p.cell)), escaped(book.format(p.cell)), classOf(book.formatClass(p.cell)),
                      escaped(cellText(book, p.cell, regional)), escaped(formatter.format(book, p.cell).text)});
        for (const Note &note : sheet.notes.all())
            out.line({QStringLiteral("NOTE"), columnLetters(note.column) + QString::number(note.row + 1),
                      escaped(note.author), QString::number(note.shown ? 1 : 0), escaped(note.text)});
        for (const Hyperlink &link : sheet.hyperlinks.all())
            out.line({QStringLiteral("LINK"), rangeOf(link.range), kindOf(linkKind(link)), escaped(linkAddress(link)),
                      escaped(link.display), escaped(link.tooltip)});
        dumpDrawing(out, sheet);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = QCoreApplication::arguments().mid(1);
    Options options;
    options.recalculate = !files.isEmpty() && files.front() == u"--recalc";
    if (options.recalculate)
        files.removeFirst();
    if (files.isEmpty()) {
        std::fputs("usage: wimport-dump [--recalc] FILE...\n", stderr);
        return 2;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY); // line feeds as written
#endif
    // Taken once, as the import window takes them when it is created.
    options.regional = RegionalSettings::fromSystem();
    const DisplayFormatter formatter(options.regional);
    Output out;
    for (const QString &path : files)
        dump(out, path, options, formatter);
    if (!out.finish()) {
        std::fputs("wimport-dump: cannot write the output\n", stderr);
        return 1;
    }
    return 0;
}
