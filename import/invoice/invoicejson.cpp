#include "invoicejson.h"

#include "unicodetext.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

namespace wifv {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The escape's letter for the characters with a short escape, 'u' for the
// other control characters, 0 for the ASCII characters that stand as
// themselves. The document has no whitespace, so raw control characters
// would make it invalid JSON; '/' is escaped as the readers of the document
// have always received it.
constexpr std::array<char, 128> kAsciiEscapes = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    table['/'] = '/';
    return table;
}();

char *writeAsciiEscape(char *out, unsigned char c)
{
    const char e = kAsciiEscapes[c];
    *out++ = '\\';
    if (e != 'u') {
        *out++ = e;
        return out;
    }
    for (char x : {'u', '0', '0', kHex[c >> 4], kHex[c & 15]})
        *out++ = x;
    return out;
}

// The length of the well-formed UTF-8 sequence of a non-ASCII character at
// `p`, or 0 when the bytes there are not one (overlong forms, surrogates,
// past U+10FFFF, cut short).
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    auto continuation = [&](int k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return end - p > k && p[k] >= lo && p[k] <= hi;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        return continuation(1, lo, hi) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, lo, hi) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The units a JSON string may take at most, quotes included: an escaped
// control character takes 6 bytes for one byte or one UTF-16 unit.
qsizetype jsonRoom(qsizetype units)
{
    return 2 + 6 * units;
}

// Writes UTF-8 text as a JSON string at `out`; returns where it ends, or
// nullptr when the text is not well-formed UTF-8 (then nothing is meant to
// be kept). Runs of characters that stand as themselves are copied whole.
char *writeJsonUtf8(char *out, std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = p + text.size();
    const unsigned char *plain = p;
    *out++ = '"';
    while (p < end) {
        const unsigned char c = *p;
        if (c >= 0x80) {
            const int n = sequenceLength(p, end);
            if (n == 0)
                return nullptr;
            p += n;
            continue;
        }
        if (!kAsciiEscapes[c]) {
            ++p;
            continue;
        }
        std::memcpy(out, plain, size_t(p - plain));
        out = writeAsciiEscape(out + (p - plain), c);
        plain = ++p;
    }
    if (p != plain) // an empty text may point nowhere
        std::memcpy(out, plain, size_t(p - plain));
    out += p - plain;
    *out++ = '"';
    return out;
}

// Writes UTF-16 text as a JSON string in UTF-8 at `out`; returns where it
// ends. A lone surrogate, having no UTF-8 form, is written as U+FFFD.
char *writeJsonUtf16(char *out, const char16_t *p, qsizetype n)
{
    *out++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            if (kAsciiEscapes[c])
                out = writeAsciiEscape(out, static_cast<unsigned char>(c));
            else
                *out++ = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            out = writeUtf8(out, QChar::surrogateToUcs4(c, p[i + 1]));
            ++i;
        } else {
            out = writeUtf8(out, QChar::isSurrogate(c) ? char32_t(0xFFFD) : char32_t(c));
        }
    }
    *out++ = '"';
    return out;
}

} // namespace

JsonWriter::JsonWriter()
{
    m_buffer.resize(kStartBytes);
    m_at = m_buffer.data();
    m_end = m_at + m_buffer.size();
}

char *JsonWriter::room(qsizetype bytes)
{
    if (m_end - m_at < bytes)
        grow(bytes);
    return m_at;
}

void JsonWriter::reserve(qsizetype total)
{
    if (total > m_end - m_buffer.constData())
        grow(total - size());
}

void JsonWriter::raw(std::string_view text)
{
    if (text.empty()) // an empty view may point nowhere
        return;
    char *at = room(qsizetype(text.size()));
    std::memcpy(at, text.data(), text.size());
    m_at = at + text.size();
}

void JsonWriter::string(QStringView text)
{
    m_at = writeJsonUtf16(room(jsonRoom(text.size())), text.utf16(), text.size());
}

void JsonWriter::string(std::string_view utf8)
{
    char *written = writeJsonUtf8(room(jsonRoom(qsizetype(utf8.size()))), utf8);
    if (!written)
        return string(textFromUtf8(utf8.data(), qsizetype(utf8.size())));
    m_at = written;
}

QByteArray JsonWriter::take()
{
    m_buffer.resize(size());
    // The estimate may have left much unused: hand it back.
    if (m_buffer.capacity() - m_buffer.size() > m_buffer.size() / 16)
        m_buffer.squeeze();
    m_at = m_end = nullptr;
    return std::move(m_buffer);
}

void JsonWriter::grow(qsizetype bytes)
{
    const qsizetype used = size();
    const qsizetype capacity = m_end - m_buffer.constData();
    // Growing by half again keeps the copies few; a large buffer grows
    // by remapping its pages, without a copy.
    m_buffer.resize(std::max(used + bytes, capacity + capacity / 2));
    m_at = m_buffer.data() + used;
    m_end = m_buffer.data() + m_buffer.size();
}

std::string jsonString(QStringView text)
{
    std::string json(size_t(jsonRoom(text.size())), '\0');
    const char *end = writeJsonUtf16(json.data(), text.utf16(), text.size());
    json.resize(size_t(end - json.data()));
    return json;
}

bool isValidUtf8(std::string_view text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *const end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = sequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

} // namespace wifv
