#pragma once

#include <QByteArray>
#include <QStringView>

#include <string>
#include <string_view>

namespace wifv {

// The invoice document's text in UTF-8, written piece by piece into one
// buffer that grows in place. Strings are escaped one way wherever they
// come from: \" \\ \/ \b \t \n \f \r, the other control characters as
// \u00XX (the document has no whitespace, so a raw one would make it
// invalid JSON), a lone surrogate as U+FFFD, every other character as
// itself.
class JsonWriter {
public:
    JsonWriter();

    // Text written as it is: keys, punctuation, strings written before.
    void raw(std::string_view text);
    // A JSON string of UTF-16 text.
    void string(QStringView text);
    // A JSON string of UTF-8 text as the workbook's pool holds it; bytes
    // that are not UTF-8 are read as the cell texts read them.
    void string(std::string_view utf8);

    qsizetype size() const { return m_at - m_buffer.constData(); }
    // Makes room for `total` bytes in all, when more than there is.
    void reserve(qsizetype total);
    // The text written; the writer is spent.
    QByteArray take();

private:
    char *room(qsizetype bytes);
    void grow(qsizetype bytes);

    static constexpr qsizetype kStartBytes = 4096;
    QByteArray m_buffer;
    char *m_at = nullptr;
    char *m_end = nullptr;
};

// The JSON string of a text, quotes included, in UTF-8, as JsonWriter
// writes it: for strings kept to be written again and again.
std::string jsonString(QStringView text);

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool isValidUtf8(std::string_view text);

} // namespace wifv
