#include "errors.h"
#include "pgconnection.h"
#include "pgenvironment.h"
#include "testservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

using namespace wifv;
using namespace wifv::test;

namespace {

const QString kSettings =
    QStringLiteral("select concat_ws('|', current_setting('search_path'), current_setting('TimeZone'),"
                   " current_setting('DateStyle'), current_setting('geqo'), current_setting('application_name'),"
                   " current_setting('client_encoding'), current_database(), current_user,"
                   " (select ssl::text from pg_stat_ssl where pid = pg_backend_pid()))");

// What the server says about a session opened the way the program opens one.
QString ourSession(SslMode mode)
{
    const Server server = tlsServer();
    PgConnection c(QStringLiteral("conTavo"));
    pointAt(c, server, mode);
    pg::Result r = c.execute(kSettings, {});
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

// The same through libpq left to its defaults: what the planted environment
// would do to a connection that does not defend itself.
QString naiveSession(QString *error)
{
    const Server server = tlsServer();
    const QByteArray port = QByteArray::number(server.port), pw = password().toUtf8(), host = server.host.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "password", "sslmode", nullptr};
    const char *values[] = {host.constData(), port.constData(), "postgres", "tavo", pw.constData(), "require", nullptr};
    pg::Conn conn(PQconnectdbParams(keys, values, 0));
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(conn.get()));
        return {};
    }
    pg::Result r(PQexec(conn.get(), kSettings.toUtf8().constData()));
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

// PostgreSQL's per-user folder, where libpq looks for certificates and its
// password file: ~/.postgresql, or %APPDATA%\postgresql on Windows. Planted
// for the life of this object with a certificate that no server of the
// tests knows, as the root and as a client certificate without its key;
// either alone makes a default libpq connection fail.
class PlantedUserFolder {
public:
    explicit PlantedUserFolder(const QString &certificate)
    {
#ifdef _WIN32
        wchar_t appData[MAX_PATH] = {};
        QVERIFY(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData) == S_OK);
        m_folder = QDir::fromNativeSeparators(QString::fromWCharArray(appData)) + QStringLiteral("/postgresql");
#else
        QVERIFY(m_home.isValid());
        m_realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_folder = m_home.filePath(QStringLiteral(".postgresql"));
#endif
        // A folder the account already has is its own: never planted over.
        if (QFileInfo::exists(m_folder))
            QSKIP(qPrintable(m_folder + QStringLiteral(" exists already; the test leaves it alone")));
        QVERIFY(QDir().mkpath(m_folder));
        m_made = true;
        QVERIFY(QFile::copy(certificate, m_folder + QStringLiteral("/root.crt")));
        QVERIFY(QFile::copy(certificate, m_folder + QStringLiteral("/postgresql.crt")));
        m_ready = true;
    }
    ~PlantedUserFolder()
    {
        if (m_made)
            QDir(m_folder).removeRecursively();
#ifndef _WIN32
        if (!m_realHome.isNull())
            qputenv("HOME", m_realHome);
#endif
    }
    PlantedUserFolder(const PlantedUserFolder &) = delete;
    PlantedUserFolder &operator=(const PlantedUserFolder &) = delete;
    bool ready() const
    {
        return m_ready;
    }

private:
    QString m_folder;
    bool m_made = false, m_ready = false;
#ifndef _WIN32
    QTemporaryDir m_home;
    QByteArray m_realHome;
#endif
};

struct Planted {
    QByteArray name;
    QByteArray value;
};

void plant(const std::vector<Planted> &vars)
{
    for (const auto &v : vars)
        qputenv(v.name.constData(), v.value);
}

} // namespace

class TestPgEnvironment : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void homeFolderFilesAreIgnored();
    void explicitKeywordsOverrideTheEnvironment();
    void startUpClearsTheEnvironment();

private:
    QString m_baselinePrefer;
    QString m_baselineRequire;
    QString m_certificate;
};

void TestPgEnvironment::initTestCase()
{
    pg::clearEnvironment();
    m_certificate = QFINDTESTDATA("data/foreign-certificate.pem");
    QVERIFY(!m_certificate.isEmpty());
    m_baselinePrefer = ourSession(SslMode::Prefer);
    m_baselineRequire = ourSession(SslMode::Require);
    QVERIFY2(m_baselinePrefer.endsWith(u"|true"), qPrintable(m_baselinePrefer));
    QCOMPARE(m_baselineRequire, m_baselinePrefer);
}

void TestPgEnvironment::cleanup()
{
    pg::clearEnvironment();
}

void TestPgEnvironment::homeFolderFilesAreIgnored()
{
    const PlantedUserFolder planted(m_certificate);
    if (!planted.ready())
        return; // skipped or failed in the planting
    QString error;
    QVERIFY(naiveSession(&error).isEmpty());
    QVERIFY2(!error.isEmpty(), "the planted home folder should break a default libpq connection");
    QCOMPARE(ourSession(SslMode::Prefer), m_baselinePrefer);
    QCOMPARE(ourSession(SslMode::Require), m_baselineRequire);
}

void TestPgEnvironment::explicitKeywordsOverrideTheEnvironment()
{
    const QByteArray foreign = QFile::encodeName(QDir::toNativeSeparators(m_certificate));
    plant({{"PGOPTIONS", "-c search_path=hostile"},
           {"PGAPPNAME", "hostile"},
           {"PGSSLMODE", "disable"},
           {"PGREQUIRESSL", "0"},
           {"PGCLIENTENCODING", "LATIN1"},
           {"PGTARGETSESSIONATTRS", "read-only"},
           {"PGHOSTADDR", "127.0.0.2"},
           {"PGGSSENCMODE", "require"},
           {"PGSSLROOTCERT", foreign},
           {"PGSSLCERT", foreign},
           {"PGSSLCRL", foreign},
           {"PGPASSFILE", foreign},
           {"PGCONNECT_TIMEOUT", "1"},
           {"PGDATABASE", "hostile"},
           {"PGUSER", "hostile"},
           {"PGPASSWORD", "hostile"},
           {"PGHOST", "127.0.0.2"},
           {"PGPORT", "1"}});
    QCOMPARE(ourSession(SslMode::Prefer), m_baselinePrefer);
    QCOMPARE(ourSession(SslMode::Require), m_baselineRequire);
}

void TestPgEnvironment::startUpClearsTheEnvironment()
{
    // These act through the environment alone; no keyword can override them.
    plant({{"PGTZ", "Pacific/Kiritimati"}, {"PGDATESTYLE", "SQL, DMY"}, {"PGGEQO", "off"}});
    QString error;
    const QString naive = naiveSession(&error);
    QVERIFY2(naive.contains(u"Pacific/Kiritimati") && naive.contains(u"SQL, DMY"), qPrintable(naive + error));

    plant({{"PGSERVICE", "hostile"}, {"PGSSLMAXPROTOCOLVERSION", "TLSv1.2"}, {"PGSYSCONFDIR", "/nonexistent"}});
    pg::clearEnvironment();
    for (const QString &entry : QProcess::systemEnvironment())
        QVERIFY2(!entry.startsWith(u"PG"), qPrintable(entry));
    QCOMPARE(ourSession(SslMode::Prefer), m_baselinePrefer);
}

QTEST_GUILESS_MAIN(TestPgEnvironment)
#include "tst_pgenvironment.moc"
