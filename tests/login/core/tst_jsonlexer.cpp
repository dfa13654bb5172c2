/*
 * Checks JsonLexer by pulling tokens from a byte buffer, from a given start offset, until an End
 * token or a thrown Error. Each token's short description, and any error message, is compared with
 * a table row. Each description includes the offset just past the token, so every row also fixes
 * where each token ends. A separate test checks that End keeps coming back at the same offset once
 * the input is used up.
 */
#include "errors.h"
#include "jsonlexer.h"

#include <QTest>

using namespace wifv;

namespace {

// A token as one short text: its kind, its text and the offset past it.
QString describe(const JsonToken &t)
{
    // For End, the offset is past any trailing whitespace. For example, the 15-byte whitespace row
    // ends at 15.
    const QString at = QStringLiteral("@%1").arg(t.end);
    switch (t.kind) {
    case JsonToken::End: return QStringLiteral("end") + at;
    case JsonToken::Punct: return QChar::fromLatin1(t.punct) + at;
    case JsonToken::True:
    case JsonToken::False:
    case JsonToken::Null: return t.text + at;
    case JsonToken::String: return u'"' + t.text + u'"' + at;
    case JsonToken::Number: return u'#' + t.text + at;
    }
    // Reached only for a kind the switch does not list.
    return QStringLiteral("?");
}

// Builds the message an Error carries when the lexer fails, with the failure's position filled in.
QString positionError(qint64 position)
{
    return QStringLiteral("[FireDAC][Stan]-719. Invalid JSON storage format. Position [%1]").arg(position);
}

} // namespace

class TestJsonLexer : public QObject {
    Q_OBJECT
private slots:
    void tokens_data();
    void tokens();
    void endRepeats();
};

void TestJsonLexer::tokens_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("expected"); // the tokens up to the end or the failure
    QTest::addColumn<QString>("error");        // the failure's message; empty when none

    QTest::newRow("punctuation and words")
        << QByteArray("{[true,false:null]}") << 0
        << QStringList{"{@1", "[@2", "true@6", ",@7", "false@12", ":@13", "null@17", "]@18", "}@19", "end@19"}
        << QString();
    QTest::newRow("whitespace between tokens")
        << QByteArray(" {\t\"a\" \r\n:\n1 } ") << 0 << QStringList{"{@2", "\"a\"@6", ":@10", "#1@12", "}@14", "end@15"}
        << QString();
    // from skips the three-byte byte-order mark, but offsets still count from the buffer's start,
    // so [ ends at 4.
    QTest::newRow("starting past a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[]") << 3 << QStringList{"[@4", "]@5", "end@5"} << QString();
    // A number token is any maximal run of digits, signs, points and exponent letters, even one
    // that is not a valid number, such as 12-3.
    QTest::newRow("number: a maximal run of its characters")
        << QByteArray("[-12.5E+3,1e5,12-3.]") << 0
        << QStringList{"[@1", "#-12.5E+3@9", ",@10", "#1e5@13", ",@14", "#12-3.@19", "]@20", "end@20"} << QString();
    QTest::newRow("short escapes") << QByteArray(R"("\"\\\/\b\f\n\r\t")") << 0
                                   << QStringList{QStringLiteral("\"\"\\/\b\f\n\r\t\"@18"), "end@18"} << QString();
    QTest::newRow("\\u escapes in either case")
        << QByteArray(R"("\u0041\u00e9\u00C9\u0103")") << 0
        << QStringList{QString::fromUtf16(u"\"A\u00e9\u00c9\u0103\"@26"), "end@26"} << QString();
    QTest::newRow("surrogate pair as two \\u escapes")
        << QByteArray(R"("\uD83D\uDE00")") << 0 << QStringList{QString::fromUtf16(u"\"\U0001F600\"@14"), "end@14"}
        << QString();
    // A surrogate pair written as two separate three-byte sequences decodes to the one character
    // it encodes.
    QTest::newRow("surrogates as two three-byte sequences")
        << QByteArray("\"\xED\xA0\xBD\xED\xB8\x80\"") << 0
        << QStringList{QString::fromUtf16(u"\"\U0001F600\"@8"), "end@8"} << QString();
    QTest::newRow("two-byte UTF-8") << QByteArray("\"\xC4\x83\xC8\x99\"") << 0
                                    << QStringList{QString::fromUtf16(u"\"\u0103\u0219\"@6"), "end@6"} << QString();
    // Control characters inside a string are kept as they are, not refused.
    QTest::newRow("raw control character taken unchanged")
        << QByteArray("\"a\x01\tb\"") << 0 << QStringList{QStringLiteral("\"a\x01\tb\"@6"), "end@6"} << QString();

    // The failure position is one past the offending byte, or the buffer's length when the input
    // ends early. Here the q at offset 4 gives 5.
    QTest::newRow("unknown escape") << QByteArray(R"(["a\q"])") << 0 << QStringList{"[@1"} << positionError(5);
    QTest::newRow("bad hexadecimal digit") << QByteArray(R"("\u00G1")") << 0 << QStringList{} << positionError(6);
    QTest::newRow("\\u cut by the end") << QByteArray(R"("\u00)") << 0 << QStringList{} << positionError(5);
    QTest::newRow("misspelt true") << QByteArray("[tru]") << 0 << QStringList{"[@1"} << positionError(5);
    QTest::newRow("null cut by the end") << QByteArray("nul") << 0 << QStringList{} << positionError(3);
    QTest::newRow("upper-case word") << QByteArray("True") << 0 << QStringList{} << positionError(1);
    QTest::newRow("unexpected character") << QByteArray("{ @") << 0 << QStringList{"{@1"} << positionError(3);
    QTest::newRow("unclosed text") << QByteArray("[\"abc") << 0 << QStringList{"[@1"} << positionError(5);
    // 0x41 is not a continuation byte, so the sequence started by 0xC4 fails there, at position 4.
    QTest::newRow("invalid continuation byte") << QByteArray("\"a\xC4\x41\"") << 0 << QStringList{} << positionError(4);
    QTest::newRow("lone continuation byte") << QByteArray("\"\x80\"") << 0 << QStringList{} << positionError(2);
    // Four-byte sequences are refused, failing just past their lead byte.
    QTest::newRow("four-byte sequence") << QByteArray("\"\xF0\x9F\x98\x80\"") << 0 << QStringList{} << positionError(2);
    QTest::newRow("three-byte sequence cut by the end")
        << QByteArray("\"\xE2\x82") << 0 << QStringList{} << positionError(3);
}

void TestJsonLexer::tokens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, from);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    JsonLexer lexer(bytes, from);
    QStringList seen;
    QString failure;
    // An Error stops the loop, leaving the tokens seen before it and its message to compare with
    // the row.
    try {
        for (;;) {
            const JsonToken t = lexer.next();
            seen << describe(t);
            if (t.kind == JsonToken::End)
                break;
        }
    } catch (const Error &e) {
        failure = e.message();
    }
    QCOMPARE(seen, expected);
    QCOMPARE(failure, error);
}

// Once the input is used up, further calls return End again at offset 3, past the trailing space,
// instead of failing.
void TestJsonLexer::endRepeats()
{
    const QByteArray bytes("[] ");
    JsonLexer lexer(bytes, 0);
    QCOMPARE(lexer.next().punct, '[');
    QCOMPARE(lexer.next().punct, ']');
    for (int k = 0; k < 2; ++k) {
        const JsonToken t = lexer.next();
        QCOMPARE(t.kind, JsonToken::End);
        QCOMPARE(t.end, qint64(3));
    }
}

QTEST_APPLESS_MAIN(TestJsonLexer)
#include "tst_jsonlexer.moc"
