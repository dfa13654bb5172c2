#pragma once

#include "celltextlayout.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <QTextLayout>

class QPainter;
class QPaintDevice;

namespace wifv {

// Where a face's lines lie as spreadsheet programs space them, in a
// device's pixels: its baseline below the line's top and the pitch from one
// line to the next, by the face's ascender and descender without its line
// gap (the font metrics' ascent and descent for a face that gives none).
struct FaceLines {
    qreal ascent = 0;
    qreal pitch = 0;
};
FaceLines faceLines(const QFont &font, QPaintDevice *device);

// A cell's wrapped text broken into lines as a spreadsheet program breaks
// and spaces them: one line under the other by the font's height (its
// ascent and descent, no extra leading), a word too long for the box
// broken where it reaches the edge, aligned by the layout's flags;
// justified lines spread their words to the box's width but for the last
// line, distributed ones all lines; lines spread down the box when the
// layout says so.
class WrappedText {
public:
    WrappedText(const QString &text, const QFont &font, QPaintDevice *device, const CellTextLayout &layout);
    WrappedText(const WrappedText &) = delete;
    WrappedText &operator=(const WrappedText &) = delete;

    int lineCount() const { return m_layout.lineCount(); }
    // Pixels from one line's top to the next one's.
    qreal linePitch() const { return m_pitch; }
    // The top of line `index`, in the paint device's pixels.
    qreal lineTop(int index) const;

    // Draws the lines in the painter's pen and the layout's font.
    void draw(QPainter &painter) const;

private:
    void place(const CellTextLayout &layout);

    QTextLayout m_layout;
    QRect m_box;
    qreal m_pitch = 0;
    qreal m_raise = 0;         // the text layout's ascent above the face's
    bool m_spreadLast = false; // the last line is spread too
};

} // namespace wifv
