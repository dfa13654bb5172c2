/*
 * Tests writeLoginStorage and readLoginStorage, which convert a LoginTable to and from its JSON
 * storage document. The helper file() fixes every part of the document except the rows and the
 * updates journal, so the golden rows pin exact output bytes. Each golden document is then read
 * back in four layouts and must write out to the same bytes again. Other tests cover edit tracking
 * (a row's prior state and the change counter), how non-string tokens become row values, which
 * table is picked from the list, and the exact error text for malformed input, after which the
 * target table must be closed.
 */
#include "errors.h"
#include "failure.h"
#include "loginstorage.h"
#include "logintable.h"

#include <QTest>

using namespace wifv;
using wifv::test::failureOf;

// Lets LoginTable be used as a QTest data column in golden_data.
Q_DECLARE_METATYPE(wifv::LoginTable)

namespace {

// The column list for the two columns, identical in every document this test builds.
const QByteArray kColumns =
    R"({"class":"Column","Name":"company","SourceID":1,"DataType":"WideString","Size":200,"Searchable":true,)"
    R"("AllowNull":true,"Base":true,"OAllowNull":true,"OInUpdate":true,"OInWhere":true,"SourceSize":200},)"
    R"({"class":"Column","Name":"username","SourceID":2,"DataType":"WideString","Size":200,"Searchable":true,)"
    R"("AllowNull":true,"Base":true,"OAllowNull":true,"OInUpdate":true,"OInWhere":true,"SourceSize":200})";

// A whole file as the format fixes it, around the given rows and journal.
QByteArray file(const QByteArray &rows, const QByteArray &journal)
{
    return "\xEF\xBB\xBF"
           R"({"FDBS":{"Version":16,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table",)"
           R"("Name":"dsLogin","TabID":0,"EnforceConstraints":false,"MinimumCapacity":50,"CheckNotNull":false,)"
           R"("ColumnList":[)" +
           kColumns + R"(],"ConstraintList":[],"ViewList":[],"RowList":[)" + rows +
           R"(]}],"RelationList":[],"UpdatesJournal":{)" + journal + R"(}}}})";
}

// Unlike the helper in the file tests, this one posts the edit, so the row exists and the change
// counter is 1. Optional arguments allow a null value to be set.
LoginTable typed(const std::optional<QString> &company, const std::optional<QString> &username)
{
    LoginTable t;
    t.open();
    t.setValue(LoginTable::Company, company);
    t.setValue(LoginTable::Username, username);
    t.finishEdit();
    return t;
}

// The same document with whitespace between tokens, without the byte-order
// mark, and optionally with every key in upper case.
QByteArray reformat(const QByteArray &in, bool upperKeys)
{
    QByteArray out;
    // Starts after the byte-order mark when there is one, so the output never contains it.
    qsizetype i = in.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '"') {
            qsizetype j = i + 1;
            // Walks to the closing quote, stepping over the character after each backslash so an
            // escaped quote does not end the string. The input is assumed to be well formed.
            while (in[j] != '"')
                j += in[j] == '\\' ? 2 : 1;
            QByteArray text = in.mid(i, j - i + 1);
            // A string followed directly by a colon is a key, and only keys are upper-cased. For
            // example, "Name":"dsLogin" becomes "NAME": "dsLogin", with the value left alone.
            if (upperKeys && j + 1 < in.size() && in[j + 1] == ':')
                text = text.toUpper();
            out += text;
            i = j + 1;
        } else {
            out += c;
            // Adds a line break, a tab and a space after every comma and opening bracket, and a
            // space after each colon. This gives whitespace the reader must skip.
            if (c == ',' || c == '{' || c == '[')
                out += "\r\n\t ";
            else if (c == ':')
                out += ' ';
            ++i;
        }
    }
    return out + "\n";
}

} // namespace

class TestLoginStorage : public QObject {
    Q_OBJECT
private slots:
    void golden_data();
    void golden();
    void editingALoadedRow();
    void unchangedEditIsDropped();
    void rowValuesTakeTheTokenText();
    void tableChoice();
    void errors_data();
    void errors();
};

void TestLoginStorage::golden_data()
{
    QTest::addColumn<LoginTable>("table");
    QTest::addColumn<QByteArray>("bytes");

    LoginTable empty;
    empty.open();
    // An open table with no rows writes an empty row list, and its journal has no SavePoint.
    QTest::newRow("first save, nothing typed") << empty << file("", R"("Changes":[])");
    QTest::newRow("one new row") << typed(QStringLiteral("Firma Demo"), QStringLiteral("ana"))
                                 << file(R"({"RowID":0,"Original":{"company":"Firma Demo","username":"ana"}})",
                                         R"("SavePoint":1,"Changes":[])");
    // A null company is left out of Original altogether, while an empty username is written as an
    // empty string.
    QTest::newRow("null left out, empty kept")
        << typed(std::nullopt, QString(""))
        << file(R"({"RowID":0,"Original":{"username":""}})", R"("SavePoint":1,"Changes":[])");
    const QString escapes = QStringLiteral("a/b\"c\\d\ne\x01\x1F\x7F\t\b\f\r ăș😀") + QChar(0) + QStringLiteral("cut");
    QTest::newRow("escapes") << typed(escapes, QStringLiteral("x"))
                             << file("{\"RowID\":0,\"Original\":{\"company\":\"a\\/b\\\"c\\\\d\\ne\\u0001\\u001F\x7F"
                                     "\\t\\b\\f\\r \xC4\x83\xC8\x99\xED\xA0\xBD\xED\xB8\x80\",\"username\":\"x\"}}",
                                     R"("SavePoint":1,"Changes":[])");
}

void TestLoginStorage::golden()
{
    QFETCH(LoginTable, table);
    QFETCH(QByteArray, bytes);
    QCOMPARE(writeLoginStorage(table), bytes);

    // Every golden file reads back to the same table, however it is laid out.
    for (const QByteArray &variant : {bytes, bytes.mid(3), reformat(bytes, false), reformat(bytes, true)}) {
        LoginTable read;
        readLoginStorage(variant, read);
        QVERIFY(read.isOpen());
        QCOMPARE(read.changeCounter(), table.changeCounter());
        QCOMPARE(read.rows().size(), table.rows().size());
        if (!table.rows().empty()) {
            LoginRow expected = table.rows().front();
            // The written text stops at the first NUL, so the expected value is cut there. When
            // there is no NUL, indexOf returns -1 and left(-1) keeps the whole string.
            if (expected.company)
                expected.company = expected.company->left(expected.company->indexOf(QChar(0)));
            QCOMPARE(read.rows().front(), expected);
        }
        // Writing the table that was read back must reproduce the original bytes, whatever layout
        // it was read from.
        QCOMPARE(writeLoginStorage(read), bytes);
    }
}

// Editing a row that came from a document adds RowPriorState "Unchanged" and raises SavePoint from
// 1 to 2. A second load keeps that prior state, and a further edit raises the counter to 3.
void TestLoginStorage::editingALoadedRow()
{
    LoginTable t;
    readLoginStorage(
        file(R"({"RowID":0,"Original":{"company":"Firma Demo","username":"ana"}})", R"("SavePoint":1,"Changes":[])"),
        t);
    QCOMPARE(t.value(LoginTable::Company), std::optional<QString>("Firma Demo"));
    t.setValue(LoginTable::Company, QStringLiteral("Alta"));
    QCOMPARE(t.value(LoginTable::Company), std::optional<QString>("Alta"));
    t.finishEdit();
    const QByteArray edited =
        file(R"({"RowID":0,"RowPriorState":"Unchanged","Original":{"company":"Alta","username":"ana"}})",
             R"("SavePoint":2,"Changes":[])");
    QCOMPARE(writeLoginStorage(t), edited);

    // A later run keeps the prior state and counts on.
    LoginTable later;
    readLoginStorage(edited, later);
    QCOMPARE(writeLoginStorage(later), edited);
    later.setValue(LoginTable::Username, QStringLiteral("ion"));
    later.finishEdit();
    QCOMPARE(later.changeCounter(), 3);
    QCOMPARE(later.rows().front().priorState, RowState::Unchanged);
}

// Setting a value equal to the current one and then finishing the edit changes neither the bytes
// nor the counter. On a table that was never opened, an edit that sets a null creates no row.
void TestLoginStorage::unchangedEditIsDropped()
{
    LoginTable t = typed(QStringLiteral("Firma"), QStringLiteral("ana"));
    const QByteArray before = writeLoginStorage(t);
    t.setValue(LoginTable::Company, QStringLiteral("Firma"));
    t.finishEdit();
    QCOMPARE(writeLoginStorage(t), before);
    QCOMPARE(t.changeCounter(), 1);

    LoginTable empty;
    empty.setValue(LoginTable::Company, std::nullopt);
    empty.finishEdit();
    QVERIFY(empty.rows().empty());
    QCOMPARE(empty.changeCounter(), 0);
}

void TestLoginStorage::rowValuesTakeTheTokenText()
{
    LoginTable t;
    // The first row has RowID 7, a number and a boolean. The second row has no RowID and a null
    // company. The journal has no SavePoint.
    readLoginStorage(file(R"({"RowID":7,"Original":{"company":1.50,"username":true}},{"Original":{"company":null}})",
                          R"("Changes":[])"),
                     t);
    QCOMPARE(t.rows().size(), size_t(2));
    // Non-string tokens keep their exact text, so 1.50 stays "1.50" rather than becoming 1.5.
    QCOMPARE(t.rows()[0].company, std::optional<QString>("1.50"));
    QCOMPARE(t.rows()[0].username, std::optional<QString>("true"));
    QCOMPARE(t.rows()[1].company, std::nullopt);
    // The missing identifier becomes 7 + 1 = 8, and the next free identifier is then 9.
    QCOMPARE(t.rows()[1].rowId, 8u); // a row without an identifier gets the next one
    QCOMPARE(t.nextRowId(), 9u);
}

void TestLoginStorage::tableChoice()
{
    const QByteArray other = R"({"class":"Table","Name":"other","ColumnList":[{"class":"Column","Name":"company"}],)"
                             R"("ConstraintList":[],"ViewList":[],"RowList":[{"Original":{"company":"O"}}]})";
    const QByteArray mine = R"({"class":"Table","Name":"dsLogin","ColumnList":[{"class":"Column","Name":"company"}],)"
                            R"("ConstraintList":[],"ViewList":[],"RowList":[{"Original":{"company":"M"}}]})";
    // Builds a minimal document around the given tables and returns the first row's company.
    auto load = [](const QByteArray &tables) {
        LoginTable t;
        readLoginStorage(R"({"FDBS":{"Manager":{"TableList":[)" + tables + R"(],"RelationList":[]}}})", t);
        return t.rows().front().company.value_or(QString());
    };
    // The table named dsLogin is used even when another table comes before it. A list holding only
    // another table still loads that table's rows.
    QCOMPARE(load(other + "," + mine), QString("M"));
    QCOMPARE(load(other), QString("O"));
}

void TestLoginStorage::errors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // The position is the byte offset just past the last character read when the fault is found,
    // counting the byte-order mark. For example, "[]" fails at 4, just past the opening bracket.
    const QString format = QStringLiteral("[FireDAC][Stan]-719. Invalid JSON storage format. Position [%1]");
    const QByteArray head = "\xEF\xBB\xBF{\"FDBS\":{\"Version\":16,\"Manager\":{";

    QTest::newRow("empty file") << QByteArray() << format.arg(0);
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << format.arg(3);
    QTest::newRow("not an object") << QByteArray("\xEF\xBB\xBF[]") << format.arg(4);
    const QByteArray badEscape = head + R"("Name":"a\q")";
    // Just past the "q" of the invalid escape.
    QTest::newRow("bad escape") << badEscape << format.arg(badEscape.indexOf("\\q") + 2);
    const QByteArray misspelt = head + R"("UpdatesRegistry":tru})";
    QTest::newRow("misspelt true") << misspelt << format.arg(misspelt.indexOf("tru}") + 4);
    const QByteArray unclosed = head + R"("Name":"abc)";
    // The text is never closed, so the position is the end of the input.
    QTest::newRow("unclosed text") << unclosed << format.arg(unclosed.size());
    const QByteArray badUtf8 = head + "\"Name\":\"a\xC4\x41\"";
    // Just past the byte that does not continue the two-byte sequence.
    QTest::newRow("invalid UTF-8") << badUtf8 << format.arg(badUtf8.indexOf("\x41") + 1);
    const QByteArray textForInt = "\xEF\xBB\xBF{\"FDBS\":{\"Version\":\"16\",";
    QTest::newRow("text where an integer is expected") << textForInt << format.arg(textForInt.indexOf("\"16\"") + 4);
    const QByteArray numberForBool = head + R"("UpdatesRegistry":1,)";
    // size() - 1 is the offset of the final comma, which is just past the "1".
    QTest::newRow("number where a boolean is expected") << numberForBool << format.arg(numberForBool.size() - 1);
    // A number with a fraction where an integer belongs gives a different message, with no
    // position.
    QTest::newRow("non-integer number") << QByteArray("{\"FDBS\":{\"Version\":16.5,")
                                        << "'16.5' is not a valid integer value";
    QTest::newRow("missing object") << QByteArray(R"({"FDBS":{"Version":16,"Managr":{}}})")
                                    << "[FireDAC][Stan]-712. Cannot read [Manager] object";
    QTest::newRow("missing list") << QByteArray(head + R"("UpdatesRegistry":true,"Tables":[]}}})")
                                  << "[FireDAC][Stan]-712. Cannot read [TableList] object";
    QTest::newRow("item without class") << QByteArray(head + R"("TableList":[{"Name":"dsLogin"}]}}})")
                                        << "[FireDAC][Stan]-712. Cannot read [<unknown>] object";
    QTest::newRow("unknown class") << QByteArray(head + R"("TableList":[{"class":"Tabel"}]}}})")
                                   << "[FireDAC][Stan]-715. Class [Tabel] is not registered";
    const QByteArray unexpected = head + R"("Surprise":1,"TableList":[],"RelationList":[]}}})";
    // An unknown member is not skipped. The reader then reports the member it expected as
    // unreadable.
    QTest::newRow("unexpected member is not skipped")
        << unexpected << "[FireDAC][Stan]-712. Cannot read [TableList] object";
}

void TestLoginStorage::errors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    LoginTable t = typed(QStringLiteral("kept?"), QStringLiteral("no"));
    // The table holds a posted row before the read. Any failure must leave it closed rather than
    // keep the old row.
    QCOMPARE(failureOf([&] { readLoginStorage(bytes, t); }), expected);
    QVERIFY(!t.isOpen());
}

QTEST_APPLESS_MAIN(TestLoginStorage)
#include "tst_loginstorage.moc"
