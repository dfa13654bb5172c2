/*
 * Checks that database sessions opened the way the program opens them ignore what libpq would
 * otherwise take from PG environment variables and from files under HOME. initTestCase clears the
 * PG variables, records the settings of one session in each SSL mode as a baseline, and then
 * builds a temporary home folder holding self-signed certificates. Each test plants a hostile
 * state, sometimes shows through naiveSession that a plain libpq connection is affected by it, and
 * then requires ourSession to match the baseline. cleanup runs after every test, clearing the
 * variables again and restoring HOME so that no test sees another test's state.
 */
#include "errors.h"
#include "pgconnection.h"
#include "pgenvironment.h"
#include "testservers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace wifv;
using namespace wifv::test;

namespace {

// One row with one field: the settings a hostile environment could change, joined by '|'. The last
// part is this backend's TLS flag from pg_stat_ssl, so a string ending in "|true" means the
// session runs over TLS.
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
    // Only these keywords are given and expand_dbname is 0, so libpq takes everything else from
    // the environment and the home folder, as a connection that does not defend itself would.
    const char *keys[] = {"host", "port", "dbname", "user", "password", "sslmode", nullptr};
    const char *values[] = {host.constData(), port.constData(), "postgres", "tavo", pw.constData(), "require", nullptr};
    pg::Conn conn(PQconnectdbParams(keys, values, 0));
    // When the connection fails, the reason goes to *error and the empty string is returned, so
    // callers can tell a refused connection from a session.
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(conn.get()));
        return {};
    }
    pg::Result r(PQexec(conn.get(), kSettings.toUtf8().constData()));
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

void makeCertificate(const QString &folder, const QString &base)
{
    // Makes a self-signed certificate with an unencrypted key (-nodes), written as <base>.crt and
    // <base>.key in folder; the run has 60 seconds to finish.
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=hostile", "-keyout",
                   folder + "/" + base + ".key", "-out", folder + "/" + base + ".crt"});
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
}

struct Planted {
    QByteArray name;
    QByteArray value;
};

// Sets each variable in order, so a name listed twice keeps its last value.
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
    // Baselines taken in initTestCase; every test compares its sessions with these.
    QString m_baselinePrefer;
    QString m_baselineRequire;
    // The planted home folder, made once for the whole test case.
    QTemporaryDir m_home;
    QByteArray m_realHome;
};

void TestPgEnvironment::initTestCase()
{
    // Cleared first so that the baselines do not depend on PG variables in the runner's own
    // environment.
    pg::clearEnvironment();
    m_realHome = qgetenv("HOME");
    m_baselinePrefer = ourSession(SslMode::Prefer);
    m_baselineRequire = ourSession(SslMode::Require);
    // Even Prefer must give a TLS session; the string itself is printed if it does not.
    QVERIFY2(m_baselinePrefer.endsWith(u"|true"), qPrintable(m_baselinePrefer));
    QCOMPARE(m_baselineRequire, m_baselinePrefer);
    QVERIFY(m_home.isValid());
    // libpq looks under $HOME/.postgresql for its root and client certificates, so the files
    // planted there act on any connection started while HOME points at this folder.
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral(".postgresql")));
    const QString dot = m_home.path() + QStringLiteral("/.postgresql");
    makeCertificate(dot, QStringLiteral("root"));
    // Kept outside .postgresql: later tests name this file through variables such as PGSSLROOTCERT
    // and PGSSLCERT.
    makeCertificate(m_home.path(), QStringLiteral("foreign"));
    // A client certificate whose key is missing makes libpq refuse to connect.
    QVERIFY(QFile::copy(m_home.path() + "/foreign.crt", dot + "/postgresql.crt"));
}

void TestPgEnvironment::cleanup()
{
    // Runs after every test function, so a test that fails halfway still leaves no planted
    // variables or changed HOME behind.
    pg::clearEnvironment();
    qputenv("HOME", m_realHome);
}

void TestPgEnvironment::homeFolderFilesAreIgnored()
{
    qputenv("HOME", m_home.path().toUtf8());
    QString error;
    // The naive connection must fail first; otherwise the planted folder would have no effect and
    // the comparisons below would prove nothing.
    QVERIFY(naiveSession(&error).isEmpty());
    QVERIFY2(!error.isEmpty(), "the planted home folder should break a default libpq connection");
    QCOMPARE(ourSession(SslMode::Prefer), m_baselinePrefer);
    QCOMPARE(ourSession(SslMode::Require), m_baselineRequire);
}

void TestPgEnvironment::explicitKeywordsOverrideTheEnvironment()
{
    const QByteArray foreign = (m_home.path() + "/foreign.crt").toUtf8();
    // Every variable points somewhere wrong (host, port, user, password, database, TLS files,
    // session options), so the baselines are met only if each of these is set by an explicit
    // keyword.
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
    // The naive session must show the planted values, which proves the variables reach a
    // connection that has not cleared them.
    const QString naive = naiveSession(&error);
    QVERIFY2(naive.contains(u"Pacific/Kiritimati") && naive.contains(u"SQL, DMY"), qPrintable(naive + error));

    plant({{"PGSERVICE", "hostile"}, {"PGSSLMAXPROTOCOLVERSION", "TLSv1.2"}, {"PGSYSCONFDIR", "/nonexistent"}});
    // Planted just before clearing, so the check below covers names that no earlier step used.
    pg::clearEnvironment();
    // Any entry starting with PG fails the test and is printed, whether or not it was planted
    // here.
    for (const QString &entry : QProcess::systemEnvironment())
        QVERIFY2(!entry.startsWith(u"PG"), qPrintable(entry));
    QCOMPARE(ourSession(SslMode::Prefer), m_baselinePrefer);
}

QTEST_GUILESS_MAIN(TestPgEnvironment)
#include "tst_pgenvironment.moc"
