#pragma once

#include <QByteArray>
#include <QString>

namespace wifv {

// One token of a JSON text. Numbers keep their characters as written; the
// reader decides what they must be.
struct JsonToken {
    enum Kind { End, Punct, True, False, Null, String, Number } kind = End;
    char punct = 0; // one of , : { } [ ] for Punct
    QString text;   // the decoded text of a string, the characters of the others
    qint64 end = 0; // byte offset just past the token
};

// The failure of every malformed file: the storage format's number 719 with
// the byte offset just past the point where the fault was found.
[[noreturn]] void throwInvalidJsonStorage(qint64 position);

// Splits UTF-8 bytes into JSON tokens, skipping spaces, tabs, carriage
// returns and line feeds between them. Strings decode the escapes \" \\ \/
// \b \f \n \r \t and \u with four hexadecimal digits (either case), and
// two- and three-byte UTF-8 sequences (a surrogate written on its own
// included); a raw control character is taken unchanged. A number is a
// maximal run of the characters + - . 0-9 E e. Any fault fails with
// throwInvalidJsonStorage.
class JsonLexer {
public:
    // Reads `bytes`, which must outlive the lexer, from the offset `from`.
    JsonLexer(const QByteArray &bytes, qint64 from) : m_b(bytes), m_pos(from) {}

    // The next token; End (repeatedly) once the bytes are used up.
    JsonToken next();

private:
    unsigned char byteAt(qint64 i) const;
    int hexDigit(qint64 i) const;
    unsigned continuation(qint64 i) const;
    void readWord(JsonToken &t);
    void readNumber(JsonToken &t);
    void readEscape(QString &out);
    QString readString();

    const QByteArray &m_b;
    qint64 m_pos;
};

} // namespace wifv
