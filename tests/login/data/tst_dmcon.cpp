/*
 * Integration tests of TdmCon's connections and queries against two live servers from
 * plainServer() and tlsServer(). initTestCase builds a company database and a directory database
 * from SQL files and adds operator rows, application grants and two directory rows, and
 * cleanupTestCase drops both databases. The tests cover default connection settings, the login
 * queries' parameters and field lists, results on empty tables, and the error text when the schema
 * differs from what the queries bind. Tests that change the schema first copy the built database,
 * using it as a template, so the shared databases stay as initTestCase made them.
 */
#include "dmcon.h"
#include "errors.h"
#include "testservers.h"

#include <QTest>

using namespace wifv;
using namespace wifv::test;

namespace {

// The application registry and one operator's grant.
const char *kCompanyRows = R"SQL(
insert into aplicatie_mob values ('WImportFactVintra', true, null), ('altceva', true, null),
  ('wimportfactvintra', false, 'inactive copy');
insert into aplicatie_mob_emitent values ('wImportFactVintra', 'ana', 'operator');
)SQL";

} // namespace

class TestDmCon : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsEmptyAndClosed();
    void loginQueriesBindAgainstTheContract();
    void directoryQueryFindsTheCompany();
    void euWithoutRowsReadsEmpty();
    void contractFaults_data();
    void contractFaults();
    void parametersAreComparedAsText_data();
    void parametersAreComparedAsText();

private:
    void pointCompany(TdmCon &dm, const QString &database);
    Server m_company;
    Server m_directory;
    QString m_companyDb;
    QString m_directoryDb;
};

void TestDmCon::initTestCase()
{
    m_company = plainServer();
    m_directory = tlsServer();
    m_companyDb = uniqueName(QStringLiteral("company"));
    m_directoryDb = uniqueName(QStringLiteral("directory"));
    recreateDatabase(m_company, m_companyDb);
    runSqlFile(m_company, m_companyDb, QStringLiteral("db/company.sql"));
    // Two operator rows differ only in the case of the name and have different passwords and
    // workplaces, so an exact-case lookup can be told apart from a case-insensitive one.
    adminExec(m_company, m_companyDb,
              operatorRowSql("ana", "secret", "Sediu") + operatorRowSql("Ana", "other", "Depozit") +
                  QString::fromUtf8(kCompanyRows));
    recreateDatabase(m_directory, m_directoryDb);
    runSqlFile(m_directory, m_directoryDb, QStringLiteral("db/directory.sql"));
    // The first directory row points at the company database and has a hash type. The second has a
    // null port and a null hash type, for the null-handling checks.
    adminExec(m_directory, m_directoryDb,
              QStringLiteral("insert into m_firma values ('Firma Demo', '%1', %2, '%3', true, false, 'HashSHA2'),"
                             " ('Fara port', 'x', null, 'y', null, false, null)")
                  .arg(m_company.host)
                  .arg(m_company.port)
                  .arg(m_companyDb));
}

void TestDmCon::cleanupTestCase()
{
    // Drops are run from the maintenance database, because a database cannot be dropped by a
    // session connected to it.
    adminExec(m_company, QStringLiteral("postgres"), QStringLiteral("drop database if exists \"%1\"").arg(m_companyDb));
    adminExec(m_directory, QStringLiteral("postgres"),
              QStringLiteral("drop database if exists \"%1\"").arg(m_directoryDb));
}

// Points the company connection at the given database on the company server, changing only server,
// port, database and SSL mode.
void TestDmCon::pointCompany(TdmCon &dm, const QString &database)
{
    dm.conTavo.setServer(m_company.host);
    dm.conTavo.setPort(m_company.port);
    dm.conTavo.setDatabase(database);
    dm.conTavo.setSslMode(SslMode::Prefer);
}

// Checks a fresh TdmCon. All its strings are empty and neither connection is open. The directory
// connection defaults to port 5432, database tavo_mob, required SSL and staying connected. The
// company connection runs in disconnected mode. The four login queries use the company connection
// and send parameters as text, and so does the query built by makeDsTavoMobil.
void TestDmCon::startsEmptyAndClosed()
{
    TdmCon dm;
    for (const QString *f : {&dm.glNumeFirma, &dm.glUser, &dm.glUserPass, &dm.glDataBase, &dm.glUserRol, &dm.glEuPL,
                             &dm.glJasIP, &dm.glJasProtocol})
        QVERIFY(f->isEmpty());
    QVERIFY(!dm.conTavoMob.connected() && !dm.conTavo.connected());
    QCOMPARE(dm.conTavoMob.port(), 5432);
    QCOMPARE(dm.conTavoMob.database(), QString("tavo_mob"));
    QCOMPARE(dm.conTavoMob.sslMode(), SslMode::Require);
    QVERIFY(!dm.conTavoMob.disconnectedMode());
    QVERIFY(dm.conTavo.disconnectedMode());
    for (const PgQuery *q : {&dm.dsEmitent, &dm.dsAplicatieMob, &dm.dsAplicatieMobEmitent, &dm.dsEu}) {
        QVERIFY(!q->isOpen() && &q->connection() == &dm.conTavo);
        QCOMPARE(q->parameterType(), ParameterType::Text);
    }
    QCOMPARE(makeDsTavoMobil(dm.conTavoMob)->parameterType(), ParameterType::Text);
}

void TestDmCon::loginQueriesBindAgainstTheContract()
{
    TdmCon dm;
    pointCompany(dm, m_companyDb);

    dm.dsEmitent.setParam(QStringLiteral("pEmitent"), QStringLiteral("ana"));
    dm.dsEmitent.setParam(QStringLiteral("pP"), QStringLiteral("secret"));
    dm.dsEmitent.open();
    QCOMPARE(dm.dsEmitent.rowCount(), 1);
    QCOMPARE(dm.dsEmitent.field(QStringLiteral("eu_punct_lucru")).asText(), QString("Sediu"));
    // Field names are the query's name followed by the column name.
    QCOMPARE(dm.dsEmitent.field(QStringLiteral("eu_punct_lucru")).name(), QString("dsEmitenteu_punct_lucru"));
    // 65 fields are bound, so any change to the query's field list shows up here.
    QCOMPARE(dm.dsEmitent.fields().size(), size_t(65));
    QVERIFY(!dm.conTavo.connected()); // disconnected mode: closed after each operation

    // The application name is compared without regard to case; inactive rows do not count.
    dm.dsAplicatieMob.setParam(QStringLiteral("pAplicatieMob"), QStringLiteral("wimportfactvintra"));
    dm.dsAplicatieMob.open();
    QCOMPARE(dm.dsAplicatieMob.rowCount(), 1);

    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pEmitent"), QStringLiteral("ana"));
    // The grant stores the application name in yet another case, and it still matches the
    // lower-case parameter.
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pAplicatieMob"), QStringLiteral("wimportfactvintra"));
    dm.dsAplicatieMobEmitent.open();
    QCOMPARE(dm.dsAplicatieMobEmitent.rowCount(), 1);
    QCOMPARE(dm.dsAplicatieMobEmitent.field(QStringLiteral("rol")).asText(), QString("operator"));

    // The operator's name is compared exactly.
    dm.dsAplicatieMobEmitent.close();
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pEmitent"), QStringLiteral("Ana"));
    dm.dsAplicatieMobEmitent.open();
    QCOMPARE(dm.dsAplicatieMobEmitent.rowCount(), 0);

    // Adds one eu row and deletes it at the end, so euWithoutRowsReadsEmpty, which runs later,
    // sees an empty table.
    adminExec(m_company, m_companyDb, euRowSql(QStringLiteral("jas.example:8080")));
    dm.dsEu.open();
    QCOMPARE(dm.dsEu.rowCount(), 1);
    QCOMPARE(dm.dsEu.field(QStringLiteral("jas_ip")).asText(), QString("jas.example:8080"));
    QCOMPARE(dm.dsEu.fields().size(), size_t(117));
    adminExec(m_company, m_companyDb, QStringLiteral("delete from eu"));
}

void TestDmCon::directoryQueryFindsTheCompany()
{
    TdmCon dm;
    dm.conTavoMob.setServer(m_directory.host);
    dm.conTavoMob.setPort(m_directory.port);
    dm.conTavoMob.setDatabase(m_directoryDb);
    auto dsTavoMobil = makeDsTavoMobil(dm.conTavoMob);
    // The directory query knows its 7 fields before it is opened.
    QCOMPARE(dsTavoMobil->fields().size(), size_t(7));

    dsTavoMobil->setParam(QStringLiteral("pNumeFirma"), QStringLiteral("Firma Demo"));
    dsTavoMobil->open();
    QCOMPARE(dsTavoMobil->rowCount(), 1);
    QCOMPARE(dsTavoMobil->field(QStringLiteral("ip")).asText(), m_company.host);
    QCOMPARE(dsTavoMobil->field(QStringLiteral("port")).asInteger(), m_company.port);
    QCOMPARE(dsTavoMobil->field(QStringLiteral("db_name")).asText(), m_companyDb);
    QCOMPARE(dsTavoMobil->field(QStringLiteral("pw_hash_type")).asText(), QString("HashSHA2"));
    QCOMPARE(dsTavoMobil->field(QStringLiteral("port")).name(), QString("dsTavoMobilport"));
    // Unlike the company connection, this one is still connected after the open, and the check
    // shows the connection to the TLS server is encrypted.
    QVERIFY(dm.conTavoMob.connected()); // the directory connection stays connected
    QVERIFY(dm.conTavoMob.encrypted());

    dsTavoMobil->close();
    dsTavoMobil->setParam(QStringLiteral("pNumeFirma"), QStringLiteral("Fara port"));
    dsTavoMobil->open();
    // A null port reads as 0, and a null hash type reads as an empty string.
    QCOMPARE(dsTavoMobil->field(QStringLiteral("port")).asInteger(), 0);
    QCOMPARE(dsTavoMobil->field(QStringLiteral("pw_hash_type")).asText(), QString(""));

    dsTavoMobil->close();
    dsTavoMobil->setParam(QStringLiteral("pNumeFirma"), QStringLiteral("Firma Demo "));
    dsTavoMobil->open();
    // A trailing blank makes the name differ, so no row is found.
    QCOMPARE(dsTavoMobil->rowCount(), 0);
}

void TestDmCon::euWithoutRowsReadsEmpty()
{
    TdmCon dm;
    pointCompany(dm, m_companyDb);
    dm.dsEu.open();
    QCOMPARE(dm.dsEu.rowCount(), 0);
    // Reading a field from an empty result gives an empty text, not an error.
    QCOMPARE(dm.dsEu.field(QStringLiteral("jas_ip")).asText(), QString(""));
}

// Each row applies one schema change to a copy of a database and names the query to open. The
// expected text is the open's failure message, and an empty text means the open must succeed.
void TestDmCon::contractFaults_data()
{
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected");
    QTest::newRow("eu lacks gln") << "alter table eu drop column gln"
                                  << "dsEu"
                                  << "dsEu: Field 'gln' not found";
    // With two columns missing, the error names cod_cci, the one declared first in the query's
    // field list, not gln.
    QTest::newRow("eu lacks two: the first declared is named") << "alter table eu drop column gln, drop column cod_cci"
                                                               << "dsEu"
                                                               << "dsEu: Field 'cod_cci' not found";
    QTest::newRow("jas_ip as varchar(200)")
        << "alter table eu alter column jas_ip type varchar(200)"
        << "dsEu"
        << "dsEu: Type mismatch for field 'jas_ip', expecting: WideMemo actual: WideString";
    // Changing eu_punct_lucru's type to varchar(80) still binds, so this row expects success.
    QTest::newRow("eu_punct_lucru as varchar(80) binds")
        << "alter table emitent alter column eu_punct_lucru type varchar(80)"
        << "dsEmitent"
        << "";
    QTest::newRow("port as bigint")
        << "alter table m_firma alter column port type bigint"
        << "dsTavoMobil"
        << "dsTavoMobil: Type mismatch for field 'port', expecting: Integer actual: LargeInt";
    QTest::newRow("rol as varchar(20)")
        << "alter table aplicatie_mob_emitent alter column rol type varchar(20)"
        << "dsAplicatieMobEmitent"
        << "dsAplicatieMobEmitent: Type mismatch for field 'rol', expecting: WideMemo actual: WideString";
    // When the table is missing, the server's own error text comes through unchanged.
    QTest::newRow("emitent table missing") << "drop table emitent"
                                           << "dsEmitent"
                                           << "relation \"emitent\" does not exist";
}

void TestDmCon::contractFaults()
{
    QFETCH(QString, alter);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    // dsTavoMobil reads the directory database, so its copy is made on the directory server from
    // the directory database.
    const bool directory = query == u"dsTavoMobil";
    const Server server = directory ? m_directory : m_company;
    const QString copy = uniqueName(QStringLiteral("fault"));
    adminExec(
        server, QStringLiteral("postgres"),
        QStringLiteral("create database \"%1\" template \"%2\"").arg(copy, directory ? m_directoryDb : m_companyDb));
    adminExec(server, copy, alter);

    TdmCon dm;
    pointCompany(dm, copy);
    // Both connections name the copy, so whichever query the row picks reads the changed schema.
    dm.conTavoMob.setServer(m_directory.host);
    dm.conTavoMob.setPort(m_directory.port);
    dm.conTavoMob.setDatabase(copy);
    auto dsTavoMobil = makeDsTavoMobil(dm.conTavoMob);
    PgQuery *q = directory               ? dsTavoMobil.get()
                 : query == u"dsEu"      ? &dm.dsEu
                 : query == u"dsEmitent" ? &dm.dsEmitent
                                         : &dm.dsAplicatieMobEmitent;
    QCOMPARE(failureOf([&] { q->open(); }), expected);
    // The query is open exactly when no failure was expected.
    QCOMPARE(q->isOpen(), expected.isEmpty());
    // The directory connection stays connected after use, and a database with an open session
    // cannot be dropped, so it is closed before the drop.
    dm.conTavoMob.close();
    adminExec(server, QStringLiteral("postgres"), QStringLiteral("drop database \"%1\"").arg(copy));
}

void TestDmCon::parametersAreComparedAsText_data()
{
    // Names stored in fixed-width char(n) columns: a value with a trailing
    // blank is a different name. Sent as text, the column is compared as
    // text (its padding dropped); a value of unresolved type would become
    // char(n) and compare blank-padded, finding the row.
    QTest::addColumn<QString>("alter");
    QTest::addColumn<QString>("query");
    // Names and values alternate, starting with a name.
    QTest::addColumn<QStringList>("params"); // name, value, name, value, ...
    QTest::addColumn<int>("rows");
    const QString firma = QStringLiteral("alter table m_firma alter column nume_firma type char(200)");
    QTest::newRow("company name as typed") << firma << "dsTavoMobil" << QStringList{"pNumeFirma", "Firma Demo"} << 1;
    QTest::newRow("company name with a trailing blank")
        << firma << "dsTavoMobil" << QStringList{"pNumeFirma", "Firma Demo "} << 0;
    const QString emitent = QStringLiteral("alter table emitent alter column emitent type char(100),"
                                           " alter column operator_parola type char(256)");
    QTest::newRow("operator as typed") << emitent << "dsEmitent" << QStringList{"pEmitent", "ana", "pP", "secret"} << 1;
    QTest::newRow("operator with a trailing blank")
        << emitent << "dsEmitent" << QStringList{"pEmitent", "ana ", "pP", "secret"} << 0;
    QTest::newRow("password with a trailing blank")
        << emitent << "dsEmitent" << QStringList{"pEmitent", "ana", "pP", "secret "} << 0;
    const QString grant = QStringLiteral("alter table aplicatie_mob_emitent alter column emitent type char(100)");
    QTest::newRow("grant as typed") << grant << "dsAplicatieMobEmitent"
                                    << QStringList{"pEmitent", "ana", "pAplicatieMob", "wimportfactvintra"} << 1;
    QTest::newRow("grant with a trailing blank")
        << grant << "dsAplicatieMobEmitent" << QStringList{"pEmitent", "ana ", "pAplicatieMob", "wimportfactvintra"}
        << 0;
}

void TestDmCon::parametersAreComparedAsText()
{
    QFETCH(QString, alter);
    QFETCH(QString, query);
    QFETCH(QStringList, params);
    QFETCH(int, rows);
    const bool directory = query == u"dsTavoMobil";
    const Server server = directory ? m_directory : m_company;
    const QString copy = uniqueName(QStringLiteral("chars"));
    adminExec(
        server, QStringLiteral("postgres"),
        QStringLiteral("create database \"%1\" template \"%2\"").arg(copy, directory ? m_directoryDb : m_companyDb));
    adminExec(server, copy, alter);

    TdmCon dm;
    pointCompany(dm, copy);
    dm.conTavoMob.setServer(m_directory.host);
    dm.conTavoMob.setPort(m_directory.port);
    dm.conTavoMob.setDatabase(copy);
    auto dsTavoMobil = makeDsTavoMobil(dm.conTavoMob);
    PgQuery *q = directory ? dsTavoMobil.get() : query == u"dsEmitent" ? &dm.dsEmitent : &dm.dsAplicatieMobEmitent;
    // The loop only reads complete name-value pairs, so a trailing name without a value would be
    // ignored.
    for (qsizetype i = 0; i + 1 < params.size(); i += 2)
        q->setParam(params.at(i), params.at(i + 1));
    // The failure is captured rather than compared at once, so the copy is always dropped before
    // any check can end the test.
    const QString failure = failureOf([&] { q->open(); });
    dm.conTavoMob.close();
    adminExec(server, QStringLiteral("postgres"), QStringLiteral("drop database \"%1\"").arg(copy));
    // An empty failure means the query opened, and only then is its row count meaningful.
    QCOMPARE(failure, QString());
    QCOMPARE(q->rowCount(), rows);
}

QTEST_GUILESS_MAIN(TestDmCon)
#include "tst_dmcon.moc"
