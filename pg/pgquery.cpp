/*
 * Runs a named SQL statement with :name parameters on a PgConnection and reads its rows through
 * declared, type-checked fields. The parameters are rewritten to $n form once, at construction.
 * Values are stored by index, and run turns them into UTF-8 and sends them through executeUtf8.
 * bind matches each declared column to a result column by name and type before the result is kept.
 * Each PgField then reads the owning query's result at its current row.
 */
#include "pgquery.h"

#include "errors.h"
#include "unicodetext.h"

namespace wifv {

namespace {

// PostgreSQL type OIDs as PQftype reports them; any other type is named Unknown.
enum : unsigned int {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kTimetz = 1266,
    kNumeric = 1700,
};

// varchar(m) reads as short text up to this length, as long text beyond it.
constexpr int kMaxShortTextLength = 65535;

} // namespace

QString columnKindName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::ShortText: return QStringLiteral("WideString");
    case ColumnKind::LongText: return QStringLiteral("WideMemo");
    case ColumnKind::Boolean: return QStringLiteral("Boolean");
    case ColumnKind::Integer: return QStringLiteral("Integer");
    case ColumnKind::Float: return QStringLiteral("Float");
    case ColumnKind::Date: return QStringLiteral("Date");
    case ColumnKind::DateTime: return QStringLiteral("DateTime");
    }
    return {};
}

QString resultTypeName(unsigned int typeOid, int typmod)
{
    switch (typeOid) {
    // Example: varchar(100) has typmod 104, and 104 - 4 = 100 is within the limit, so it reads as
    // WideString; plain varchar has typmod -1 and reads as WideMemo.
    case kVarchar:
        // PQfmod of varchar(m) is m + 4; -1 means no length.
        return (typmod < 0 || typmod - 4 > kMaxShortTextLength) ? QStringLiteral("WideMemo")
                                                                : QStringLiteral("WideString");
    case kBpchar: return QStringLiteral("WideString");
    case kText: return QStringLiteral("WideMemo");
    case kBool: return QStringLiteral("Boolean");
    case kInt2: return QStringLiteral("SmallInt");
    case kInt4: return QStringLiteral("Integer");
    case kInt8: return QStringLiteral("LargeInt");
    case kFloat4:
    case kFloat8:
    case kNumeric: return QStringLiteral("Float");
    case kDate: return QStringLiteral("Date");
    case kTime:
    case kTimetz: return QStringLiteral("Time");
    case kTimestamp:
    case kTimestamptz: return QStringLiteral("DateTime");
    // No declared kind compares equal to Unknown, so such a column never binds.
    default: return QStringLiteral("Unknown");
    }
}

bool typeBinds(ColumnKind kind, unsigned int typeOid, int typmod)
{
    // Binding compares the same names that the mismatch error prints, so the check and its message
    // cannot disagree.
    const QString type = resultTypeName(typeOid, typmod);
    switch (kind) {
    case ColumnKind::ShortText: return type == u"WideString";
    case ColumnKind::LongText: return type == u"WideMemo";
    case ColumnKind::Boolean: return type == u"Boolean";
    // int8 (LargeInt) does not bind to Integer.
    case ColumnKind::Integer: return type == u"Integer" || type == u"SmallInt";
    case ColumnKind::Float: return type == u"Float";
    case ColumnKind::Date:
    // Date and DateTime accept any date, time or timestamp type alike.
    case ColumnKind::DateTime: return type == u"Date" || type == u"Time" || type == u"DateTime";
    }
    return false;
}

QString PgField::name() const
{
    // No separator is added: query Q with column id gives Qid.
    return m_query->name() + m_column.name;
}

bool PgField::isNull() const
{
    const PGresult *r = m_query->m_result.get();
    // An unbound field (index -1), a closed query or a row past the end reads as null, so the
    // readers below never index outside the result.
    if (!r || m_resultIndex < 0 || m_query->m_row >= PQntuples(r))
        return true;
    return PQgetisnull(r, m_query->m_row, m_resultIndex) == 1;
}

QString PgField::asText() const
{
    if (isNull())
        return {};
    const PGresult *r = m_query->m_result.get();
    // PQgetlength gives the byte length, so the decoding does not rely on a terminating NUL.
    return QString::fromUtf8(PQgetvalue(r, m_query->m_row, m_resultIndex),
                             PQgetlength(r, m_query->m_row, m_resultIndex));
}

int PgField::asInteger() const
{
    if (isNull())
        return 0;
    // toInt gives 0 for text that is not an integer or does not fit in an int, so such values also
    // read as 0.
    return QByteArray(PQgetvalue(m_query->m_result.get(), m_query->m_row, m_resultIndex)).toInt();
}

// m_statement parses m_sql and m_values is sized from its parameters, which works only because the
// header declares these members in that order.
PgQuery::PgQuery(QString name, PgConnection &connection, const QStringList &lines, std::vector<DeclaredColumn> columns,
                 ParameterType parameterType)
    : m_name(std::move(name)),
      m_connection(&connection),
      m_sql(lines.join(u'\n')),
      m_statement(parseParameters(m_sql)),
      m_values(static_cast<size_t>(m_statement.parameters.size())),
      m_parameterType(parameterType)
{
    m_fields.reserve(columns.size());
    for (auto &c : columns)
        m_fields.push_back(PgField(*this, std::move(c)));
}

qsizetype PgQuery::paramIndex(const QString &name) const
{
    // Index i is the placeholder $(i+1), in the order the names first appear in the SQL.
    for (qsizetype i = 0; i < m_statement.parameters.size(); ++i)
        if (m_statement.parameters.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void PgQuery::setParam(const QString &name, const QString &value)
{
    const qsizetype i = paramIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, name));
    m_values[static_cast<size_t>(i)] = value;
}

void PgQuery::setParamUtf8(const QString &name, const QByteArray &utf8)
{
    const qsizetype i = paramIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("%1: Parameter '%2' not found").arg(m_name, name));
    m_values[static_cast<size_t>(i)] = utf8;
}

std::optional<QString> PgQuery::param(const QString &name) const
{
    const qsizetype i = paramIndex(name);
    // An unknown name and a parameter never set both read as no value.
    if (i < 0 || !m_values[static_cast<size_t>(i)])
        return std::nullopt;
    const auto &value = *m_values[static_cast<size_t>(i)];
    if (const auto *utf8 = std::get_if<QByteArray>(&value))
        return QString::fromUtf8(*utf8);
    return std::get<QString>(value);
}

std::optional<QByteArray> PgQuery::paramUtf8(const QString &name) const
{
    const qsizetype i = paramIndex(name);
    if (i < 0 || !m_values[static_cast<size_t>(i)])
        return std::nullopt;
    if (const auto *utf8 = std::get_if<QByteArray>(&*m_values[static_cast<size_t>(i)]))
        return *utf8;
    // A parameter set as text gives no value here, though param returns it.
    return std::nullopt;
}

pg::Result PgQuery::run()
{
    // Texts become UTF-8 here; UTF-8 values are shared, not copied.
    std::vector<std::optional<QByteArray>> values;
    values.reserve(m_values.size());
    for (const auto &v : m_values) {
        // An unset parameter is sent as SQL null.
        if (!v)
            values.emplace_back();
        else if (const auto *utf8 = std::get_if<QByteArray>(&*v))
            values.emplace_back(*utf8);
        else
            values.emplace_back(withoutLoneSurrogates(std::get<QString>(*v)).toUtf8());
    }
    return m_connection->executeUtf8(m_statement.text, values, m_parameterType);
}

void PgQuery::bind(const PGresult *result)
{
    const int columns = PQnfields(result);
    for (auto &field : m_fields) {
        const QString &wanted = field.m_column.name;
        int found = -1;
        // The first result column whose name matches, ignoring case, is taken; later duplicates
        // are ignored.
        for (int i = 0; i < columns; ++i) {
            if (wanted.compare(QString::fromUtf8(PQfname(result, i)), Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        // Fields checked earlier in this loop keep their new index when it throws, but the caller
        // then keeps no result.
        if (found < 0)
            throw Error(QStringLiteral("%1: Field '%2' not found").arg(m_name, wanted));
        const Oid type = PQftype(result, found);
        const int typmod = PQfmod(result, found);
        // Example: Integer declared over a bigint column gives "expecting: Integer actual:
        // LargeInt".
        if (!typeBinds(field.m_column.kind, type, typmod))
            throw Error(QStringLiteral("%1: Type mismatch for field '%2', expecting: %3 actual: %4")
                            .arg(m_name, wanted, columnKindName(field.m_column.kind), resultTypeName(type, typmod)));
        field.m_resultIndex = found;
    }
}

void PgQuery::open()
{
    if (isOpen())
        return;
    // The result is kept only once bind succeeds, so a failed bind leaves the query closed.
    pg::Result result = run();
    bind(result.get());
    m_result = std::move(result);
    m_row = 0;
}

void PgQuery::close()
{
    // Field indexes stay as they were until the next bind.
    m_result.reset();
    m_row = 0;
}

void PgQuery::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    // If run throws here, the query stays open with its old rows.
    pg::Result result = run();
    // The old rows go once the statement has run again: a new result that
    // does not bind leaves the query closed.
    close();
    bind(result.get());
    m_result = std::move(result);
}

int PgQuery::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

const PgField &PgQuery::field(const QString &columnName) const
{
    // Only declared columns are searched; an undeclared result column cannot be reached by name.
    for (const auto &f : m_fields)
        if (columnName.compare(f.m_column.name, Qt::CaseInsensitive) == 0)
            return f;
    throw Error(QStringLiteral("%1: Field '%2' not found").arg(m_name, columnName));
}

} // namespace wifv
