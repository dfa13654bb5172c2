#include "wrappedtext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextOption>

namespace wifv {

namespace {

// The text with its line breaks as the ones a text layout keeps.
QString withLineSeparators(QString text)
{
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

qint16 bigEndian16(const QByteArray &table, int at)
{
    return qint16((uchar(table.at(at)) << 8) | uchar(table.at(at + 1)));
}

} // namespace

FaceLines faceLines(const QFont &font, QPaintDevice *device)
{
    const QFontMetricsF metrics(font, device);
    FaceLines lines{metrics.ascent(), metrics.ascent() + metrics.descent()};
    // The face's own ascender and descender (hhea), at the font's size in
    // the device's pixels.
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray hhea = raw.fontTable("hhea"), head = raw.fontTable("head");
    if (hhea.size() < 8 || head.size() < 20)
        return lines;
    const int units = quint16(bigEndian16(head, 18));
    const int ascender = bigEndian16(hhea, 4), descender = bigEndian16(hhea, 6);
    const qreal em = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * device->logicalDpiY() / 72.0;
    if (units <= 0 || ascender <= 0 || ascender - descender <= 0 || em <= 0)
        return lines;
    return {ascender * em / units, (ascender - descender) * em / units};
}

WrappedText::WrappedText(const QString &text, const QFont &font, QPaintDevice *device, const CellTextLayout &layout)
    : m_layout(withLineSeparators(text), font, device), m_box(layout.box)
{
    QTextOption option(Qt::Alignment(layout.flags) & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    // Distributed lines spread at their spaces, the last one too; a text of
    // one word is centred instead of having its letters pulled apart.
    m_spreadLast = layout.distributed && text.trimmed().contains(u' ');
    if (m_spreadLast)
        m_layout.setFlags(Qt::TextJustificationForced);
    const FaceLines face = faceLines(font, device);
    m_pitch = face.pitch;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine())
        line.setLineWidth(m_box.width());
    m_layout.endLayout();
    // A line's baseline where the face puts it, not where the text layout's
    // own ascent would.
    m_raise = m_layout.lineCount() > 0 ? m_layout.lineAt(0).ascent() - face.ascent : 0;
    place(layout);
}

// Puts each line at its place down the box; a distributed word is centred.
void WrappedText::place(const CellTextLayout &layout)
{
    const int lines = m_layout.lineCount();
    const qreal height = lines * m_pitch;
    qreal top = 0, gap = 0;
    if (layout.spreadDown && lines > 1 && height < m_box.height())
        gap = (m_box.height() - height) / (lines - 1);
    else if (layout.flags & Qt::AlignVCenter)
        top = (m_box.height() - height) / 2;
    else if (layout.flags & Qt::AlignBottom)
        top = m_box.height() - height;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = m_layout.lineAt(i);
        const qreal x = layout.distributed && !m_spreadLast ? (m_box.width() - line.naturalTextWidth()) / 2 : 0;
        line.setPosition(QPointF(x, top + i * (m_pitch + gap) - m_raise));
    }
}

qreal WrappedText::lineTop(int index) const
{
    return m_box.top() + m_layout.lineAt(index).y() + m_raise;
}

void WrappedText::draw(QPainter &painter) const
{
    m_layout.draw(&painter, m_box.topLeft());
}

} // namespace wifv
