#include "sheetlook.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QStringList>

#include <algorithm>

namespace wifv {

namespace {

void registerSubstitutes()
{
    // Metric-compatible families, for machines without the originals;
    // a family that is installed is used as it is.
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
        QFont::insertSubstitution(QStringLiteral("Cambria"), QStringLiteral("Caladea"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    (void)done;
}

// Faces of each kind of the family classes, as Windows and Linux name them.
QStringList kindFaces(std::uint8_t family)
{
    switch (family) {
    case 1:
        return {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"),
                QStringLiteral("Cambria"), QStringLiteral("Caladea")};
    case 3:
        return {QStringLiteral("Courier New"), QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"),
                QStringLiteral("DejaVu Sans Mono")};
    case 4: return {QStringLiteral("Segoe Script"), QStringLiteral("Comic Sans MS")};
    default:
        return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                QStringLiteral("Segoe UI")};
    }
}

} // namespace

QFont sheetFont(const FontStyle &style)
{
    registerSubstitutes();
    QFont font(style.name.isEmpty() ? QStringLiteral("Calibri") : style.name);
    font.setPointSizeF(style.size > 0 ? style.size : 11);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline != FontStyle::Underline::None);
    font.setStrikeOut(style.strike);
    // A face the machine lacks, and none of its metric-compatible
    // substitutes either, is replaced by one of its kind: faces of that kind
    // found on Windows and on Linux first, then whatever the platform picks
    // by the hint (some pick their default face whatever the hint).
    static constexpr QFont::StyleHint kHints[] = {QFont::AnyStyle,   QFont::Serif,   QFont::SansSerif,
                                                  QFont::TypeWriter, QFont::Cursive, QFont::Decorative};
    if (style.family == 0 || style.family >= std::size(kHints))
        return font;
    font.setStyleHint(kHints[style.family]);
    const QString family = font.family();
    const QStringList substitutes = QFont::substitutes(family);
    const bool installed = QFontDatabase::hasFamily(family) ||
                           std::any_of(substitutes.begin(), substitutes.end(),
                                       [](const QString &name) { return QFontDatabase::hasFamily(name); });
    if (!installed)
        font.setFamilies(QStringList{family} + kindFaces(style.family));
    return font;
}

int maximumDigitWidth(const QFont &font, const QPaintDevice *device)
{
    // The fractional advance cut to whole pixels, as the spreadsheet programs
    // count it: Calibri 11 at 96 dpi, 7.6 pixels a digit, makes 7.
    const QFontMetricsF metrics(font, device);
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return int(widest);
}

void SheetLook::update(const QPaintDevice *device, double zoom)
{
    const Workbook &book = m_model.workbook();
    m_zoom = zoom > 0 ? zoom : 1;
    // The column widths come from the digits of the Normal font at 100 %
    // and are scaled with the rest, as the spreadsheet programs scale them.
    const QFont normal = sheetFont(book.normalFont < book.fonts.size() ? book.fonts[book.normalFont] : FontStyle{});
    m_mdw = std::max(1, wifv::maximumDigitWidth(normal, device));
    m_fonts.clear();
    for (const FontStyle &style : book.fonts) {
        QFont font = sheetFont(style);
        font.setPointSizeF(font.pointSizeF() * m_zoom);
        m_fonts.push_back(font);
    }
    const Sheet *s = sheet();
    m_geometry = s ? SheetGeometry(s->layout, m_mdw, device->logicalDpiY(), m_zoom) : SheetGeometry{};
    m_conditional.reset();
    if (s && !s->conditionalFormats.empty())
        m_conditional = std::make_unique<ConditionalStyles>(book, int(s - book.sheets.data()), &m_model.calcContext());
}

const QFont &SheetLook::font(std::uint16_t index) const
{
    static const QFont fallback = sheetFont(FontStyle{});
    if (index < m_fonts.size())
        return m_fonts[index];
    return m_fonts.empty() ? fallback : m_fonts.front();
}

const CellStyle &SheetLook::style(const std::optional<Cell> &cell, std::uint32_t row, std::uint32_t column) const
{
    const Workbook &book = m_model.workbook();
    const Sheet *s = sheet();
    const std::uint16_t index = s ? effectiveStyle(s->layout, cell, row, column) : 0;
    return book.styles[index < book.styles.size() ? index : 0];
}

NumberFit SheetLook::numberFit(const Cell &cell) const
{
    NumberFit fit;
    fit.general = shownKind(cell) == CellKind::Number &&
                  m_model.workbook().format(cell).compare(u"General", Qt::CaseInsensitive) == 0;
    fit.number = cell.number;
    fit.formatter = &m_model.formatter();
    fit.separator = m_model.regionalSettings().decimalSeparator;
    return fit;
}

} // namespace wifv
