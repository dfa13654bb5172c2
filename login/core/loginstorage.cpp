/*
 * Writes and reads the remembered-login table as JSON with a fixed layout: a manager holding a
 * table list, a relation list and an updates journal. writeLoginStorage builds the bytes directly,
 * with its keys in the order the reader expects. Reading has two steps. First, parseLoginStorage
 * walks the text with Reader into a StoredDocument, checking each object's members in a fixed
 * order. Then loadStoredDocument picks the table, maps its columns to company and username, and
 * hands the rows and the save point to the LoginTable before opening it. readLoginStorage closes
 * the table first, so any failure leaves it closed.
 */
#include "loginstorage.h"

#include "errors.h"
#include "jsonlexer.h"
#include "unicodetext.h"

#include <QStringList>

#include <climits>
#include <string_view>

namespace wifv {

namespace {

const char kBom[] = "\xEF\xBB\xBF";

const char *stateName(RowState s)
{
    switch (s) {
    case RowState::Detached: return "Detached";
    case RowState::Inserted: return "Inserted";
    case RowState::Deleted: return "Deleted";
    case RowState::Modified: return "Modified";
    case RowState::Unchanged: return "Unchanged";
    case RowState::Editing: return "Editing";
    }
    return "Detached";
}

void appendText(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // A zero unit ends the text, and whatever follows it is not written.
        if (c == 0)
            break;
        switch (c) {
        case 8: out += "\\b"; continue;
        case 9: out += "\\t"; continue;
        case 10: out += "\\n"; continue;
        case 12: out += "\\f"; continue;
        case 13: out += "\\r"; continue;
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '/': out += "\\/"; continue;
        default: break;
        }
        if (c < 32) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            appendUtf8(out, c); // each UTF-16 unit on its own, a surrogate included
        }
    }
    out += '"';
}

// Only the name and SourceID differ between the two columns. Type, size and flags are the same
// fixed text, keyed in the order readColumn reads them.
void appendColumn(QByteArray &out, const char *name, int sourceId)
{
    out += "{\"class\":\"Column\",\"Name\":\"";
    out += name;
    out += "\",\"SourceID\":";
    out += QByteArray::number(sourceId);
    out += ",\"DataType\":\"WideString\",\"Size\":200,\"Searchable\":true,\"AllowNull\":true,\"Base\":true,"
           "\"OAllowNull\":true,\"OInUpdate\":true,\"OInWhere\":true,\"SourceSize\":200}";
}

} // namespace

QByteArray writeLoginStorage(const LoginTable &table)
{
    // The output starts with kBom, which parseLoginStorage skips when present.
    QByteArray out(kBom);
    out += "{\"FDBS\":{\"Version\":16,\"Manager\":{\"UpdatesRegistry\":true,\"TableList\":[{\"class\":\"Table\","
           "\"Name\":\"dsLogin\",\"TabID\":0,\"EnforceConstraints\":false,\"MinimumCapacity\":50,"
           "\"CheckNotNull\":false,\"ColumnList\":[";
    appendColumn(out, "company", 1);
    out += ',';
    appendColumn(out, "username", 2);
    out += "],\"ConstraintList\":[],\"ViewList\":[],\"RowList\":[";
    bool first = true;
    for (const LoginRow &row : table.rows()) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"RowID\":";
        out += QByteArray::number(row.rowId);
        // Detached is the reader's default, so it is left out. RowState is never written and reads
        // back as Unchanged.
        if (row.priorState != RowState::Detached) {
            out += ",\"RowPriorState\":\"";
            out += stateName(row.priorState);
            out += '"';
        }
        out += ",\"Original\":{";
        bool firstValue = true;
        for (const auto &[key, value] : {std::pair{"company", row.company}, std::pair{"username", row.username}}) {
            // An absent value is left out of Original and reads back as absent. An empty string is
            // written as "" and stays present.
            if (!value)
                continue;
            if (!firstValue)
                out += ',';
            firstValue = false;
            out += '"';
            out += key;
            out += "\":";
            appendText(out, *value);
        }
        out += "}}";
    }
    out += "]}],\"RelationList\":[],\"UpdatesJournal\":{";
    // A zero counter writes no SavePoint, which the reader then takes as its default of 0.
    if (table.changeCounter() != 0) {
        out += "\"SavePoint\":";
        out += QByteArray::number(table.changeCounter());
        out += ',';
    }
    // Changes is always empty. The UpdatesRegistry true in the header is what makes the reader
    // expect this journal.
    out += "\"Changes\":[]}}}}";
    return out;
}

} // namespace wifv

// The reader: the text is parsed into the stored document first, and the
// document's table then becomes the table's rows.
namespace wifv {

namespace {

// Keys and class names match whatever their case, so "rowid" is taken for RowID.
bool sameKey(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Reads properties in their fixed order: each read looks at the next member
// only, takes it when its name is the expected key and otherwise uses the
// default. A member left over fails where its object should have ended.
class Reader {
public:
    Reader(const QByteArray &bytes, qint64 from) : m_lexer(bytes, from) {}

    const JsonToken &peek(size_t k = 0)
    {
        // Commas only separate members and items; the order of the reads
        // gives the structure.
        while (m_ahead.size() <= k) {
            // A comma is dropped wherever it appears, so "[1 2]", "[1,2]" and "[1,,2]" read alike.
            JsonToken t = m_lexer.next();
            if (t.kind != JsonToken::Punct || t.punct != ',')
                m_ahead.push_back(std::move(t));
        }
        return m_ahead[k];
    }

    JsonToken take()
    {
        peek();
        // Tokens come out in order. m_ahead holds only those peeked ahead, at most three (key,
        // colon, bracket for enter).
        JsonToken t = std::move(m_ahead.front());
        m_ahead.erase(m_ahead.begin());
        return t;
    }

    bool isPunct(size_t k, char p) { return peek(k).kind == JsonToken::Punct && peek(k).punct == p; }

    bool atKey(const char *name)
    {
        // A string counts as a key only when a colon follows it, so a string value in the same
        // place is never taken for a key.
        return peek().kind == JsonToken::String && sameKey(peek().text, name) && isPunct(1, ':');
    }

    std::optional<JsonToken> member(const char *name)
    {
        if (!atKey(name))
            return std::nullopt;
        take();
        take();
        JsonToken value = take();
        // Only scalar values are members. An object or array in their place, or the end of input,
        // fails just past that token.
        if (value.kind == JsonToken::End || value.kind == JsonToken::Punct)
            throwInvalidJsonStorage(value.end);
        return value;
    }

    bool readBool(const char *name, bool fallback)
    {
        const auto t = member(name);
        // An absent member and an explicit null both give the fallback, and any other non-boolean
        // value fails.
        if (!t || t->kind == JsonToken::Null)
            return fallback;
        if (t->kind != JsonToken::True && t->kind != JsonToken::False)
            throwInvalidJsonStorage(t->end);
        return t->kind == JsonToken::True;
    }

    qint64 readInt(const char *name, qint64 fallback)
    {
        const auto t = member(name);
        if (!t || t->kind == JsonToken::Null)
            return fallback;
        if (t->kind != JsonToken::Number)
            throwInvalidJsonStorage(t->end);
        bool ok = false;
        const qint64 v = t->text.toLongLong(&ok);
        // The characters of a Number token are checked only here: "1.5" or "1e3" fail with this
        // Error rather than the storage-format one.
        if (!ok)
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(t->text));
        return v;
    }

    QString readText(const char *name, const QString &fallback = {})
    {
        const auto t = member(name);
        if (!t || t->kind == JsonToken::Null)
            return fallback;
        if (t->kind != JsonToken::String)
            throwInvalidJsonStorage(t->end);
        return t->text;
    }

    void enter(const char *name, char open)
    {
        // The opening bracket is the third token ahead, after the key and the colon. A missing key
        // or a scalar in its place gives error 712 naming the key.
        if (!atKey(name) || !isPunct(2, open))
            throw Error(QStringLiteral("[FireDAC][Stan]-712. Cannot read [%1] object").arg(QLatin1String(name)));
        take();
        take();
        take();
    }

    void leave(char close)
    {
        const JsonToken t = take();
        // Any member still unread, whether unknown or out of order, stands here in place of the
        // bracket and fails.
        if (t.kind != JsonToken::Punct || t.punct != close)
            throwInvalidJsonStorage(t.end);
    }

    // The next item of a list, when one starts here; its kind from "class".
    bool nextItem(const char *kind)
    {
        if (!isPunct(0, '{'))
            return false;
        take();
        // A null kind takes the object without asking for a class member, which is how rows and
        // journal changes are read.
        if (!kind)
            return true;
        if (!atKey("class"))
            throw Error(QStringLiteral("[FireDAC][Stan]-712. Cannot read [<unknown>] object"));
        const JsonToken t = *member("class");
        static const QStringList registered = {
            "Table", "Column", "View", "Relation", "UniqueConstraint", "ForeignKeyConstraint", "CheckConstraint"};
        if (t.kind != JsonToken::String)
            throwInvalidJsonStorage(t.end);
        // Unregistered class names fail with 715, and a registered class of another kind fails
        // just past its value.
        if (!registered.contains(t.text, Qt::CaseInsensitive))
            throw Error(QStringLiteral("[FireDAC][Stan]-715. Class [%1] is not registered").arg(t.text));
        // Constraints, views and relations do not occur in this table's files.
        if (!sameKey(t.text, kind))
            throwInvalidJsonStorage(t.end);
        return true;
    }

    qint64 position() { return peek().end; }

private:
    JsonLexer m_lexer;
    std::vector<JsonToken> m_ahead;
};

std::optional<RowState> stateFromName(const QString &name)
{
    for (RowState s : {RowState::Detached, RowState::Inserted, RowState::Deleted, RowState::Modified,
                       RowState::Unchanged, RowState::Editing})
        if (sameKey(name, stateName(s)))
            return s;
    return std::nullopt;
}

void readFlags(Reader &r, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        r.readBool(k, false);
}

void readColumn(Reader &r, StoredTable &table)
{
    // Only the name is kept. Every other member is read just to check its type and its place in
    // the order.
    QString name = r.readText("Name");
    r.readText("SourceName");
    r.readInt("SourceID", 0);
    r.readText("DataType", QStringLiteral("Unknown"));
    r.readInt("Precision", 0);
    r.readInt("Scale", 0);
    r.readInt("Size", 0);
    readFlags(r, {"Searchable", "AllowNull", "FixedLen", "BlobData", "ReadOnly", "AutoInc", "ROWID", "Default",
                  "RowVersion", "Internal", "Calculated", "Volatile", "Unnamed", "Virtual", "Base", "Expr",
                  "AutoIncrement"});
    r.readInt("AutoIncrementSeed", 1);
    r.readInt("AutoIncrementStep", 1);
    r.readText("Caption");
    r.readText("Expression");
    readFlags(r, {"OAllowNull", "OUnique", "OReadOnly", "OInUpdate", "OInWhere", "OInKey", "OAfterInsChanged",
                  "OAfterUpdChanged"});
    for (const char *k : {"OriginTabName", "OriginColName", "SourceDataType"})
        r.readText(k);
    r.readInt("SourcePrecision", 0);
    r.readInt("SourceScale", 0);
    r.readInt("SourceSize", 0);
    for (const char *k : {"SourceDataTypeName", "SourceDirectory", "SourceGenerator"})
        r.readText(k);
    r.leave('}');
    // The column's index in table.columns is the index of its value in every row read later.
    table.columns.push_back(name);
}

void readRow(Reader &r, StoredTable &table)
{
    std::optional<quint32> rowId;
    // An absent or negative RowID leaves the row without an identifier, and 4294967296 and above
    // fail.
    if (const auto id = r.readInt("RowID", -1); id >= 0) {
        if (id > 0xFFFFFFFFLL)
            throw Error(QStringLiteral("'%1' is not a valid integer value").arg(id));
        rowId = quint32(id);
    }
    // Positions are taken before each read, so a bad state name is reported at the end of its key
    // token, once both states are read.
    const qint64 statePos = r.position();
    const auto state = stateFromName(r.readText("RowState", QStringLiteral("Unchanged")));
    const qint64 priorPos = r.position();
    const auto prior = stateFromName(r.readText("RowPriorState", QStringLiteral("Detached")));
    if (!state)
        throwInvalidJsonStorage(statePos);
    if (!prior)
        throwInvalidJsonStorage(priorPos);
    std::vector<std::optional<QString>> values(table.columns.size());
    if (r.atKey("Original")) {
        r.enter("Original", '{');
        // Values are looked up in column order, so Original's members must follow the ColumnList
        // order. A member for an unknown column stays unread and fails at the leave below.
        for (size_t i = 0; i < table.columns.size(); ++i) {
            const QByteArray key = table.columns[i].toUtf8();
            // A non-null value of any kind keeps its token text, so a number stays its written
            // characters, and null stays absent.
            if (const auto t = r.member(key.constData()); t && t->kind != JsonToken::Null)
                values[i] = t->text;
        }
        r.leave('}');
    }
    // Rows with an error, or with current or proposed versions, never occur
    // in this table's files; such a row is refused rather than guessed at.
    r.leave('}');
    // RowState is checked but not kept; only the identifier, prior state and values are stored.
    table.rows.push_back({rowId, *prior, std::move(values)});
}

StoredTable readTable(Reader &r)
{
    StoredTable table;
    // The default name "Table" is not matched by name in chooseTable.
    table.name = r.readText("Name", QStringLiteral("Table"));
    r.readText("SourceName");
    r.readInt("SourceID", 0);
    r.readInt("TabID", -1);
    r.readBool("CaseSensitive", true);
    r.readBool("EnforceConstraints", true);
    r.readInt("Locale", 1024);
    r.readInt("MinimumCapacity", 0);
    readFlags(r, {"Nested", "Round2Scale", "CheckPrecision", "StrsTrim2Len", "CheckNotNull", "CheckReadOnly"});
    r.readInt("InlineDataSize", 1000);
    // ColumnList is required (a missing one fails with 712) and comes before RowList, since rows
    // are matched against the columns already read.
    r.enter("ColumnList", '[');
    while (r.nextItem("Column"))
        readColumn(r, table);
    r.leave(']');
    for (const char *list : {"ConstraintList", "ViewList"}) {
        r.enter(list, '[');
        // Both lists must be empty. A registered item of another class fails in nextItem, and an
        // item of the expected class fails here.
        while (r.nextItem(list == std::string_view("ViewList") ? "View" : "UniqueConstraint"))
            throwInvalidJsonStorage(r.position());
        r.leave(']');
    }
    r.enter("RowList", '[');
    while (r.nextItem(nullptr))
        readRow(r, table);
    r.leave(']');
    r.leave('}');
    return table;
}

// The manager object: its tables, relations and updates journal.
void readManager(Reader &r, StoredDocument &document)
{
    r.enter("Manager", '{');
    r.readText("Name");
    r.readBool("CaseSensitive", true);
    r.readBool("EnforceConstraints", true);
    r.readInt("Locale", 1024);
    // This flag decides whether an UpdatesJournal is read. When it is false, a journal that is
    // present stays unread and fails at the manager's closing brace.
    const bool journal = r.readBool("UpdatesRegistry", false);
    readFlags(r, {"Round2Scale", "CheckPrecision", "StrsTrim2Len", "CheckNotNull", "CheckReadOnly"});
    r.enter("TableList", '[');
    while (r.nextItem("Table"))
        document.tables.push_back(readTable(r));
    r.leave(']');
    r.enter("RelationList", '[');
    while (r.nextItem("Relation"))
        throwInvalidJsonStorage(r.position());
    r.leave(']');
    if (journal) {
        r.enter("UpdatesJournal", '{');
        // SavePoint is the only journal value kept; each change is read and dropped.
        document.savePoint = r.readInt("SavePoint", 0);
        r.enter("Changes", '[');
        while (r.nextItem(nullptr)) {
            r.readInt("TabID", 0);
            r.readInt("RowID", 0);
            r.readInt("ChangeNumber", 0);
            r.leave('}');
        }
        r.leave(']');
        r.leave('}');
    }
    r.leave('}');
}

} // namespace

StoredDocument parseLoginStorage(const QByteArray &bytes)
{
    // Skipping the kBom prefix by offset keeps reported positions counted from the start of the
    // whole byte array.
    const qint64 from = bytes.startsWith(kBom) ? 3 : 0;
    Reader r(bytes, from);
    const JsonToken first = r.take();
    if (first.kind != JsonToken::Punct || first.punct != '{')
        throwInvalidJsonStorage(first.end);
    // Both a document wrapped in an FDBS object and a bare one with Version and Manager at the top
    // level are read.
    const bool wrapped = r.atKey("FDBS") && r.isPunct(2, '{');
    if (wrapped)
        r.enter("FDBS", '{');
    r.readInt("Version", 16);
    StoredDocument document;
    readManager(r, document);
    if (wrapped)
        r.leave('}');
    r.leave('}');
    return document;
}

namespace {

// The table named like the dataset, else the first one; none when empty.
const StoredTable *chooseTable(const StoredDocument &document)
{
    // The first table named dsLogin, in any case, wins.
    for (const auto &t : document.tables)
        if (sameKey(t.name, "dsLogin"))
            return &t;
    // An empty table list gives null, and loadStoredDocument then loads no rows.
    return document.tables.empty() ? nullptr : &document.tables.front();
}

std::optional<size_t> columnIndex(const StoredTable &table, const char *name)
{
    for (size_t i = 0; i < table.columns.size(); ++i)
        if (sameKey(table.columns[i], name))
            return i;
    return std::nullopt;
}

std::vector<LoginRow> loginRows(const StoredTable &table)
{
    const auto company = columnIndex(table, "company");
    const auto username = columnIndex(table, "username");
    // A row stored without an identifier gets the next free one.
    quint32 next = 0;
    // next ends one past the largest stored identifier. Ids 4, none and 2 give next 5, so the
    // middle row gets 5; with no ids at all, rows are numbered from 0.
    for (const StoredRow &stored : table.rows)
        if (stored.rowId)
            next = std::max(next, *stored.rowId + 1);
    std::vector<LoginRow> rows;
    rows.reserve(table.rows.size());
    for (const StoredRow &stored : table.rows) {
        LoginRow row;
        row.rowId = stored.rowId ? *stored.rowId : next++;
        row.priorState = stored.priorState;
        // A missing column leaves that field at LoginRow's default for every row.
        if (company)
            row.company = stored.values[*company];
        if (username)
            row.username = stored.values[*username];
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

void loadStoredDocument(const StoredDocument &document, LoginTable &table)
{
    const StoredTable *chosen = chooseTable(document);
    std::vector<LoginRow> rows = chosen ? loginRows(*chosen) : std::vector<LoginRow>();
    // The save point is read as a 64-bit integer but the table takes an int, so 2147483648 fails
    // here with the integer-value message.
    if (document.savePoint < INT_MIN || document.savePoint > INT_MAX)
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(document.savePoint));
    table.assign(std::move(rows), int(document.savePoint));
    table.open();
}

void readLoginStorage(const QByteArray &bytes, LoginTable &table)
{
    table.close();
    loadStoredDocument(parseLoginStorage(bytes), table);
}

} // namespace wifv
