/*
 * Turns a byte array into JSON tokens one at a time. next skips blanks and picks a reader from the
 * first byte: punctuation, word, string or number. Each reader advances the shared position m_pos
 * and records where its token ends. Strings pass through byteAt, hexDigit and continuation, which
 * check bounds and byte shapes and report every fault through throwInvalidJsonStorage with the
 * offset just past the offending byte.
 */
#include "jsonlexer.h"

#include "errors.h"
#include "unicodetext.h"

#include <algorithm>

namespace wifv {

namespace {

// Only the character set is checked here, so "1.2.3" or "e+" still make one Number token.
bool isNumberChar(char c)
{
    return QByteArrayView("+-.0123456789Ee").contains(c);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void throwInvalidJsonStorage(qint64 position)
{
    throw Error(QStringLiteral("[FireDAC][Stan]-719. Invalid JSON storage format. Position [%1]").arg(position));
}

JsonToken JsonLexer::next()
{
    while (m_pos < m_b.size() && isSpace(m_b[m_pos]))
        ++m_pos;
    JsonToken t;
    if (m_pos >= m_b.size()) {
        t.end = m_pos;
        return t;
    }
    const char c = m_b[m_pos];
    if (QByteArrayView(",:{}[]").contains(c)) {
        t.kind = JsonToken::Punct;
        t.punct = c;
        t.text = QChar(c);
        t.end = ++m_pos;
    } else if (c == 't' || c == 'f' || c == 'n') {
        readWord(t);
    } else if (c == '"') {
        t.kind = JsonToken::String;
        t.text = readString();
        t.end = m_pos;
    } else if (isNumberChar(c)) {
        readNumber(t);
    } else {
        // A byte that can start no token, such as a letter other than t, f or n, fails just past
        // itself.
        throwInvalidJsonStorage(m_pos + 1);
    }
    return t;
}

void JsonLexer::readWord(JsonToken &t)
{
    const char c = m_b[m_pos];
    // Only the first letter picks the word and the rest must follow byte for byte: "nil" fails at
    // position 2, and "tru" at the end of input reports the length 3.
    const char *word = c == 't' ? "true" : c == 'f' ? "false" : "null";
    for (const char *w = word; *w; ++w, ++m_pos)
        if (m_pos >= m_b.size() || m_b[m_pos] != *w)
            throwInvalidJsonStorage(std::min<qint64>(m_pos + 1, m_b.size()));
    t.kind = c == 't' ? JsonToken::True : c == 'f' ? JsonToken::False : JsonToken::Null;
    t.text = QString::fromLatin1(word);
    t.end = m_pos;
}

void JsonLexer::readNumber(JsonToken &t)
{
    const qint64 start = m_pos;
    while (m_pos < m_b.size() && isNumberChar(m_b[m_pos]))
        ++m_pos;
    t.kind = JsonToken::Number;
    t.text = QString::fromLatin1(m_b.mid(start, m_pos - start));
    t.end = m_pos;
}

unsigned char JsonLexer::byteAt(qint64 i) const
{
    // Running out inside a string, escape or sequence reports the array's length as the position.
    if (i >= m_b.size())
        throwInvalidJsonStorage(m_b.size());
    return static_cast<unsigned char>(m_b[i]);
}

int JsonLexer::hexDigit(qint64 i) const
{
    const int d = wifv::hexDigit(char(byteAt(i)));
    if (d < 0)
        throwInvalidJsonStorage(i + 1);
    return d;
}

unsigned JsonLexer::continuation(qint64 i) const
{
    const unsigned char c = byteAt(i);
    // A continuation byte has the form 10xxxxxx, and its low six bits are returned.
    if ((c & 0xC0) != 0x80)
        throwInvalidJsonStorage(i + 1);
    return c & 0x3F;
}

// The escape at the current position (its backslash included).
void JsonLexer::readEscape(QString &out)
{
    const unsigned char e = byteAt(m_pos + 1);
    m_pos += 2;
    switch (e) {
    case '"': out += u'"'; break;
    case '\\': out += u'\\'; break;
    case '/': out += u'/'; break;
    case 'b': out += QChar(8); break;
    case 'f': out += QChar(12); break;
    case 'n': out += QChar(10); break;
    case 'r': out += QChar(13); break;
    case 't': out += QChar(9); break;
    case 'u': {
        int code = 0;
        for (int k = 0; k < 4; ++k)
            code = code * 16 + hexDigit(m_pos + k);
        out += QChar(char16_t(code));
        m_pos += 4;
        break;
    }
    default: throwInvalidJsonStorage(m_pos);
    }
}

QString JsonLexer::readString()
{
    QString out;
    ++m_pos; // opening quote
    for (;;) {
        const unsigned char c = byteAt(m_pos);
        if (c == '"') {
            ++m_pos;
            return out;
        }
        if (c == '\\') {
            readEscape(out);
        } else if (c < 0x80) {
            out += QChar(c); // raw control characters are taken unchanged
            ++m_pos;
        } else if (c >= 0xC0 && c < 0xE0) {
            // The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
            out += QChar(char16_t(((c & 0x1F) << 6) | continuation(m_pos + 1)));
            m_pos += 2;
        } else if (c >= 0xE0 && c < 0xF0) {
            const unsigned second = continuation(m_pos + 1);
            out += QChar(char16_t(((c & 0x0F) << 12) | (second << 6) | continuation(m_pos + 2)));
            m_pos += 3;
        } else {
            throwInvalidJsonStorage(m_pos + 1);
        }
    }
}

} // namespace wifv
