/*
 * Checks small helpers of the application core against Qt Test data tables. These cover the title
 * taken from an executable's path, the full stop added to messages, the text shown for a chain of
 * nested exceptions, hex digit values and UTF-8 encoding. Each *_data slot lists named rows, and
 * its partner slot fetches one row at a time and compares the helper's result with the expected
 * value.
 */
#include "apptitle.h"
#include "errors.h"
#include "unicodetext.h"

#include <QTest>

#include <stdexcept>
#include <string>

using namespace wifv;

// Qt Test calls each slot once per row of the slot with the same name plus _data.
class TestAppCore : public QObject {
    Q_OBJECT
private slots:
    void title_data();
    void title();
    void fullStop_data();
    void fullStop();
    void innermostMessage();
    void abortShowsNothing();
    void hexDigitValue_data();
    void hexDigitValue();
    void utf8Bytes_data();
    void utf8Bytes();
};

// The title is the file name after the last separator, cut at its first dot and lower-cased after
// its first character, which keeps its case. Only the separator passed in counts.
void TestAppCore::title_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    const QChar back(u'\\'), slash(u'/');
    QTest::newRow("windows exe") << "C:\\Program Files\\Tavo\\wImportFactVintra.exe" << back << "wimportfactvintra";
    QTest::newRow("linux binary") << "/opt/tavo/bin/wImportFactVintra" << slash << "wimportfactvintra";
    QTest::newRow("first letter keeps case") << "D:\\WImportFactVintra.EXE" << back << "Wimportfactvintra";
    QTest::newRow("cut at first dot") << "C:\\apps\\a.b.exe" << back << "a";
    QTest::newRow("dot in folder only") << "/home/ana.pop/tools/Import" << slash << "Import";
    QTest::newRow("no separator") << "Tool.exe" << back << "Tool";
    // A name that starts with a dot is cut down to nothing.
    QTest::newRow("dot first") << "/x/.hidden" << slash << "";
    QTest::newRow("empty") << "" << slash << "";
    // With a slash as the separator, the backslash stays inside the name, and the letter after it
    // is lower-cased like any other.
    QTest::newRow("backslash is a plain character on linux") << "/tmp/Ab\\Cd.bin" << slash << "Ab\\cd";
    // Lower-casing covers letters outside ASCII too.
    QTest::newRow("non-ASCII lower-casing") << "C:\\ĂȘTI\\ÎMPORT.exe" << back << "Împort";
    // The first character is outside the BMP, so it is two UTF-16 units; it is kept whole, and
    // only the rest is lower-cased.
    QTest::newRow("first character outside the BMP") << QString::fromUtf8("/x/\xF0\x9D\x90\x80"
                                                                          "BC.exe")
                                                     << slash
                                                     << QString::fromUtf8("\xF0\x9D\x90\x80"
                                                                          "bc");
    // A path far beyond 256 characters still yields the file's own name.
    QTest::newRow("long installation path")
        << "C:\\" + QString(300, u'x') + "\\Sub\\wImportFactVintra.exe" << back << "wimportfactvintra";
}

void TestAppCore::title()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(applicationTitleFromPath(path, separator), expected);
}

// A full stop is added after a letter, a digit, a slash, a question mark or a colon. Text ending
// in a full stop, double quote, closing parenthesis, exclamation mark, comma, space or hyphen is
// left as it is, and empty text stays empty.
void TestAppCore::fullStop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("letter") << "Companie inexistenta"
                            << "Companie inexistenta.";
    QTest::newRow("ellipsis") << "Nu s-a ales nici un fisier..."
                              << "Nu s-a ales nici un fisier...";
    QTest::newRow("double quote") << "Nu exista \"A8\""
                                  << "Nu exista \"A8\"";
    QTest::newRow("closing parenthesis") << "valoare (x)"
                                         << "valoare (x)";
    QTest::newRow("exclamation") << "Atentie!"
                                 << "Atentie!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("space") << "a "
                           << "a ";
    // The hyphen (45) and the slash (47) sit on either side of the full stop (46): the first is
    // left alone, the second gets a stop.
    QTest::newRow("hyphen (45)") << "a-"
                                 << "a-";
    QTest::newRow("slash (47)") << "a/"
                                << "a/.";
    QTest::newRow("digit") << "Eroare 42"
                           << "Eroare 42.";
    QTest::newRow("question mark") << "Sigur?"
                                   << "Sigur?.";
    QTest::newRow("colon") << "Eroare:"
                           << "Eroare:.";
    QTest::newRow("non-ASCII letter") << "Eroare ă"
                                      << "Eroare ă.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAppCore::fullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(withFullStop(text), expected);
}

namespace {
// Builds a chain of nested exceptions from the messages and returns the outermost. The last
// message is thrown as a plain Error, and each earlier one is thrown around the one caught from
// below by std::throw_with_nested.
std::exception_ptr chain(const QStringList &messages)
{
    // messages[0] is the outermost.
    std::function<void(int)> raise = [&](int i) {
        // The innermost case, which also ends the recursion.
        if (i == messages.size() - 1)
            throw Error(messages.at(i));
        try {
            raise(i + 1);
        } catch (...) {
            std::throw_with_nested(Error(messages.at(i)));
        }
    };
    try {
        raise(0);
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}
} // namespace

// The innermost non-empty message is shown, with a full stop. Empty inner messages are passed
// over, and a chain of empty messages shows empty text.
void TestAppCore::innermostMessage()
{
    QCOMPARE(*errorDisplayText(chain({"Outer"})), QString("Outer."));
    QCOMPARE(*errorDisplayText(chain({"Outer", "Inner"})), QString("Inner."));
    QCOMPARE(*errorDisplayText(chain({"Outer", "Middle", ""})), QString("Middle."));
    QCOMPARE(*errorDisplayText(chain({"Outer", "", ""})), QString("Outer."));
    QCOMPARE(*errorDisplayText(chain({"", ""})), QString(""));
    // A foreign exception's what() is read as UTF-8.
    QCOMPARE(*errorDisplayText(std::make_exception_ptr(std::runtime_error("Eroare \xC4\x83"))), QString("Eroare ă."));
}

// An Abort yields no text at all, not an empty text.
void TestAppCore::abortShowsNothing()
{
    QVERIFY(!errorDisplayText(std::make_exception_ptr(Abort())).has_value());
}

// Besides the three ranges 0-9, a-f and A-F, the rows test the character just past each end of
// each range, which must give -1.
void TestAppCore::hexDigitValue_data()
{
    QTest::addColumn<char>("digit");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << '0' << 0;
    QTest::newRow("nine") << '9' << 9;
    QTest::newRow("small a") << 'a' << 10;
    QTest::newRow("small f") << 'f' << 15;
    QTest::newRow("capital A") << 'A' << 10;
    QTest::newRow("capital F") << 'F' << 15;
    QTest::newRow("small g") << 'g' << -1;
    QTest::newRow("capital G") << 'G' << -1;
    QTest::newRow("slash, before 0") << '/' << -1;
    QTest::newRow("colon, after 9") << ':' << -1;
    QTest::newRow("at sign, before A") << '@' << -1;
    QTest::newRow("backquote, before a") << '`' << -1;
    QTest::newRow("space") << ' ' << -1;
    // char(0xC1) is negative where char is signed, and it must still give -1.
    QTest::newRow("byte above ASCII") << char(0xC1) << -1;
}

void TestAppCore::hexDigitValue()
{
    QFETCH(char, digit);
    QFETCH(int, value);
    QCOMPARE(hexDigit(digit), value);
}

// The rows sit on both ends of the one-, two-, three- and four-byte ranges (0x7F/0x80,
// 0x7FF/0x800, 0xFFFF/0x10000) up to 0x10FFFF, with a few code points in between.
void TestAppCore::utf8Bytes_data()
{
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("NUL") << 0u << QByteArray("\0", 1);
    QTest::newRow("letter") << 0x41u << QByteArray("A");
    QTest::newRow("last of one byte") << 0x7Fu << QByteArray("\x7F");
    QTest::newRow("first of two bytes") << 0x80u << QByteArray("\xC2\x80");
    QTest::newRow("a with breve") << 0x103u << QByteArray("\xC4\x83");
    QTest::newRow("last of two bytes") << 0x7FFu << QByteArray("\xDF\xBF");
    QTest::newRow("first of three bytes") << 0x800u << QByteArray("\xE0\xA0\x80");
    QTest::newRow("euro sign") << 0x20ACu << QByteArray("\xE2\x82\xAC");
    // Lone surrogates get three bytes of their own, like any other code point below 0x10000.
    QTest::newRow("lone high surrogate") << 0xD800u << QByteArray("\xED\xA0\x80");
    QTest::newRow("lone low surrogate") << 0xDFFFu << QByteArray("\xED\xBF\xBF");
    QTest::newRow("replacement character") << 0xFFFDu << QByteArray("\xEF\xBF\xBD");
    QTest::newRow("last of three bytes") << 0xFFFFu << QByteArray("\xEF\xBF\xBF");
    QTest::newRow("first of four bytes") << 0x10000u << QByteArray("\xF0\x90\x80\x80");
    QTest::newRow("mathematical bold A") << 0x1D400u << QByteArray("\xF0\x9D\x90\x80");
    QTest::newRow("last code point") << 0x10FFFFu << QByteArray("\xF4\x8F\xBF\xBF");
}

// The same bytes whichever container they are appended to, after what it holds.
void TestAppCore::utf8Bytes()
{
    QFETCH(uint, codePoint);
    QFETCH(QByteArray, bytes);
    QByteArray array("x");
    appendUtf8(array, char32_t(codePoint));
    QCOMPARE(array, "x" + bytes);
    std::string text("y");
    appendUtf8(text, char32_t(codePoint));
    // fromStdString takes the bytes as they are, so the comparison is byte for byte.
    QCOMPARE(QByteArray::fromStdString(text), "y" + bytes);
}

// Runs the tests without creating a QApplication; the .moc include supplies the meta-object code
// for the class declared in this .cpp.
QTEST_APPLESS_MAIN(TestAppCore)
#include "tst_appcore.moc"
