// The shared pieces of the renderers: plain tokens and the digits of
// integer and fraction places.

#include "displayoutput.h"

#include "numberdigits.h"

namespace wifv::display {

// Emits the tokens that are neither digits nor number parts.
bool plainToken(Output &out, const Token &t, const QString &text, double general, QChar point)
{
    switch (t.type) {
    case T::Literal: out.text(t.text); return true;
    case T::Space: out.space(t.ch); return true;
    case T::Fill: out.fill(t.ch); return true;
    case T::Percent: out.text(u'%'); return true;
    case T::At: out.text(text); return true;
    case T::General: out.text(generalText(general, point)); return true;
    default: return false;
    }
}

// The digits the integer placeholders show, each placeholder's text,
// right-aligned: the first placeholder takes the digits left over.
void integerPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits, bool grouping,
                 const QString &separator, std::vector<QString> &shown)
{
    std::vector<size_t> places;
    for (size_t i = begin; i < end; ++i)
        if (tokens[i].type == T::Digit)
            places.push_back(i);
    int position = 0; // digits written so far, from the right
    const int count = int(digits.size());
    auto put = [&](QString &into, char16_t digit) {
        QString piece(QChar{digit});
        if (grouping && position > 0 && position % 3 == 0)
            piece += separator;
        into.prepend(piece);
        ++position;
    };
    for (size_t k = places.size(); k-- > 0;) {
        QString &into = shown[places[k]];
        const char16_t kind = tokens[places[k]].ch;
        if (position < count) {
            put(into, char16_t(digits[count - 1 - position]));
        } else if (kind == u'0') {
            put(into, u'0');
        } else if (kind == u'?') {
            into.prepend(u' ');
            ++position;
        }
        if (k == 0)
            while (position < count)
                put(into, char16_t(digits[count - 1 - position]));
    }
}

// The fraction placeholders' texts: trailing zeros vanish under #, turn
// blank under ?.
void fractionPart(const std::vector<Token> &tokens, size_t begin, size_t end, const QByteArray &digits,
                  std::vector<QString> &shown)
{
    std::vector<size_t> places;
    for (size_t i = begin; i < end; ++i)
        if (tokens[i].type == T::Digit)
            places.push_back(i);
    bool trailing = true;
    for (size_t k = places.size(); k-- > 0;) {
        const char digit = k < size_t(digits.size()) ? digits[qsizetype(k)] : '0';
        const char16_t kind = tokens[places[k]].ch;
        if (trailing && digit == '0' && kind != u'0') {
            shown[places[k]] = kind == u'?' ? QStringLiteral(" ") : QString();
            continue;
        }
        trailing = false;
        shown[places[k]] = QChar(char16_t(digit));
    }
}

int countDigits(const std::vector<Token> &tokens, size_t begin, size_t end)
{
    int n = 0;
    for (size_t i = begin; i < end && i < tokens.size(); ++i)
        n += tokens[i].type == T::Digit;
    return n;
}

} // namespace wifv::display
