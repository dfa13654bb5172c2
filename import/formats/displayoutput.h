#pragma once

// What the display formatter writes a text into, and the pieces of it that
// the number, fraction and date renderers share.

#include "displayformat.h"
#include "formatsection.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace wifv::display {

// The shown text, built piece by piece.
class Output {
public:
    void text(const QString &t)
    {
        if (t.isEmpty())
            return;
        m_result.text += t;
        if (!m_result.segments.empty() && m_result.segments.back().kind == DisplaySegment::Kind::Text)
            m_result.segments.back().text += t;
        else
            m_result.segments.push_back({DisplaySegment::Kind::Text, t});
    }
    void text(QChar c) { text(QString(c)); }
    void space(char16_t c)
    {
        m_result.text += u' ';
        m_result.segments.push_back({DisplaySegment::Kind::Space, QString(QChar(c))});
    }
    void fill(char16_t c)
    {
        // Only the first fill of a text repeats.
        for (const DisplaySegment &s : m_result.segments)
            if (s.kind == DisplaySegment::Kind::Fill)
                return;
        m_result.segments.push_back({DisplaySegment::Kind::Fill, QString(QChar(c))});
    }
    DisplayText &result() { return m_result; }

private:
    DisplayText m_result;
};

// Emits the tokens that are neither digits nor number parts; whether t was
// one. text: what @ stands for; general: the number General shows.
bool plainToken(Output &out, const Token &t, const QString &text, double general, QChar point);

// The digits the integer placeholders tokens[begin, end) show, each
// placeholder's text into shown, right-aligned: the first placeholder takes
// the digits left over.
void integerPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits, bool grouping,
                 const QString &separator, std::vector<QString> &shown);

// The fraction placeholders' texts: trailing zeros vanish under #, turn
// blank under ?.
void fractionPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits,
                  std::vector<QString> &shown);

// How many digit placeholders stand in tokens[begin, end).
int countDigits(const std::vector<Token> &tokens, size_t begin, size_t end);

// A number in a section of the Number or Scientific layout, without its
// sign (minus: write one).
void renderNumber(Output &out, const Section &s, double v, bool minus, const RegionalSettings &regional);
// A number in a section of the Fraction layout.
void renderFraction(Output &out, const Section &s, double v, bool minus, const RegionalSettings &regional);
// A serial date in a section of the Date layout; false when the value has
// no date (out of the calendar's range).
bool renderDate(Output &out, const Section &s, double serial, bool date1904, const RegionalSettings &regional);

} // namespace wifv::display
