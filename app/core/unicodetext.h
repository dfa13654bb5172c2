#pragma once

#include <QString>

namespace wifv {

// The value of a hexadecimal digit, either case; -1 for any other character.
constexpr int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes code point `c` (at most U+10FFFF) in UTF-8 at `out`, one to four
// bytes, and returns where it ends. A surrogate given on its own is written
// as the three bytes of its value, as a UTF-16 unit passed unpaired is.
inline char *writeUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Appends code point `c` in UTF-8, as writeUtf8 writes it, to `out`: a
// std::string or a QByteArray.
template <typename Bytes>
void appendUtf8(Bytes &out, char32_t c)
{
    char buffer[4];
    out.append(buffer, writeUtf8(buffer, c) - buffer);
}

// The text with every unpaired surrogate replaced by U+FFFD, so that it has
// a UTF-8 form (Qt's encoder would write '?' for one). A text without any
// comes back as it is, shared, not copied.
QString withoutLoneSurrogates(const QString &text);

// UTF-8 decoded as it stands: a leading byte order mark is the text's first
// character (U+FEFF), not a mark to drop as QString::fromUtf8 does. Bytes
// that are not UTF-8 read as U+FFFD, as there.
QString textFromUtf8(const char *data, qsizetype size);

} // namespace wifv
