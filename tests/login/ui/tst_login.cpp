/*
 * Drives the login dialog end to end against two live PostgreSQL servers: a plain one holding four
 * company databases and a TLS one holding the company directory. initTestCase builds all the
 * databases once. init gives every test a fresh data module behind the global dmCon, a fresh
 * dialog, an empty remembered-login path and a message-box seam that collects texts in m_shown.
 * Most tests type through typeLogin, then check m_shown, the dmCon globals, which datasets stay
 * open, the remembered file and the server logs written since init. The password and JAS scheme
 * rules are also checked on their own, apart from the dialog.
 */
#include "apptitle.h"
#include "dmcon.h"
#include "errordisplay.h"
#include "formdesign.h"
#include "loginfile.h"
#include "loginsequence.h"
#include "loginstorage.h"
#include "testservers.h"
#include "tfrmlogin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace wifv;
using namespace wifv::test;

namespace {

const QString kApp = QStringLiteral("wimportfactvintra");
const QString kPassword = QStringLiteral("parola 1");

// Lowercase hex SHA-256 of the UTF-8 text; login_hash stores this value for ana, and
// verifyPasswordNotOnDisk searches the company log for it.
QString sha256(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void passwordRule_data();
    void passwordRule();
    void schemeRule_data();
    void schemeRule();
    void dialogLayout();
    void passwordShowsAStarPerCharacter_data();
    void passwordShowsAStarPerCharacter();
    void successfulLoginThroughTheDialog();
    void hashTypes_data();
    void hashTypes();
    void failures_data();
    void failures();
    void unreachableDirectoryStillRemembersNames();
    void directoryWithoutTls();
    void escapeDoesNotClose();
    void rememberedAtTheNextShow();
    void brokenFileIsReportedAndTheDialogOpensEmpty();
    void folderInPlaceOfTheFileFailsOnlyAtLogin();

private:
    void createCompany(const QString &db, const QString &storedPassword, bool withApp, const QString &jasIp,
                       const QString &alter = {});
    void typeLogin(const QString &company, const QString &user, const QString &password);
    QByteArray rememberedFile() const;
    // Nothing the program or the servers wrote holds the password typed.
    void verifyPasswordNotOnDisk(const QString &password) const;
    // Server log sizes taken in init, so each test reads only the log written while it ran.
    qint64 m_directoryLog = 0, m_companyLog = 0;

    Server m_company;
    Server m_directory;
    QStringList m_companyDbs;
    QTemporaryDir m_appData;
    std::unique_ptr<TdmCon> m_dm;
    std::unique_ptr<TfrmLogin> m_dialog;
    // Every text handed to the message-box seam during one test, in order; init clears it, so a
    // test's expected list holds only its own messages.
    QStringList m_shown;
};

// Recreates db on the company server with two operators: ana with storedPassword at "Sediu
// central" and ion with password "x" at "Depozit". withApp registers the application and grants it
// to ana alone, which is why ion fails in the "no grant" row. A null jasIp inserts no eu row, and
// an empty alter runs nothing. Each name is kept in m_companyDbs so cleanupTestCase can drop it.
void TestLogin::createCompany(const QString &db, const QString &storedPassword, bool withApp, const QString &jasIp,
                              const QString &alter)
{
    recreateDatabase(m_company, db);
    runSqlFile(m_company, db, QStringLiteral("db/company.sql"));
    adminExec(m_company, db,
              operatorRowSql("ana", storedPassword, "Sediu central") + operatorRowSql("ion", "x", "Depozit"));
    if (withApp)
        adminExec(m_company, db,
                  "insert into aplicatie_mob values ('wImportFactVintra', true, null);"
                  "insert into aplicatie_mob_emitent values ('WIMPORTFACTVINTRA', 'ana', 'operator import');");
    if (!jasIp.isNull())
        adminExec(m_company, db, euRowSql(jasIp));
    // The alter runs after the eu row is inserted, so login_nogln loses gln from a table that
    // already has data.
    if (!alter.isEmpty())
        adminExec(m_company, db, alter);
    m_companyDbs << db;
}

// Runs once for the whole file: the app-data folder is redirected to a temporary directory, then
// the company databases and the directory database are built; cleanupTestCase undoes both.
void TestLogin::initTestCase()
{
    installDesignFontFallbacks();
    setApplicationTitle(kApp);
    QVERIFY(m_appData.isValid());
    setAppDataFolderSeam([folder = m_appData.path()] { return folder; });
    m_company = plainServer();
    m_directory = tlsServer();

    // login_hash stores the digest and has a JAS address on :8080; login_plain stores plain text
    // and has no eu row; login_noapp lacks the application registration; login_nogln loses the
    // eu.gln column.
    createCompany("login_hash", sha256(kPassword), true, "jas.firma.ro:8080");
    createCompany("login_plain", kPassword, true, QString());
    createCompany("login_noapp", kPassword, false, "x");
    createCompany("login_nogln", kPassword, true, "x", "alter table eu drop column gln");

    recreateDatabase(m_directory, QStringLiteral("tavo_mob"));
    runSqlFile(m_directory, QStringLiteral("tavo_mob"), QStringLiteral("db/directory.sql"));
    QStringList rows;
    // Builds one m_firma row pointing at the company server. A null hash becomes SQL null, while
    // an empty but non-null hash becomes '', the empty type that passwordRule shows sends the
    // password unchanged.
    const auto row = [&](const QString &name, const QString &db, const QString &hash) {
        rows << QStringLiteral("('%1', '%2', %3, '%4', true, false, %5)")
                    .arg(name, m_company.host)
                    .arg(m_company.port)
                    .arg(db, hash.isNull() ? QStringLiteral("null") : "'" + hash + "'");
    };
    row("Firma Hash", "login_hash", "HashSHA2");
    row("Firma Plain", "login_plain", QString());
    // Same database as Firma Plain, with hash types that differ from "HashSHA2" only by case or a
    // trailing blank, so they must send plain text to match login_plain.
    row("Firma hashsha2", "login_plain", "hashsha2");
    row("Firma spatiu", "login_plain", "HashSHA2 ");
    row("Firma fara aplicatie", "login_noapp", "");
    row("Firma fara gln", "login_nogln", "");
    // Written out because the port has to be SQL null, which the row lambda cannot produce.
    rows << QStringLiteral("('Firma fara port', '%1', null, 'login_plain', true, false, null)").arg(m_company.host);
    rows << QStringLiteral(
                "('Firma gazda necunoscuta', 'gazda-necunoscuta.invalid', %1, 'login_plain', true, false, null)")
                .arg(m_company.port);
    // Six rows from the lambda plus the two written out make eight, the count failures checks to
    // show no typed text changed the table.
    adminExec(m_directory, QStringLiteral("tavo_mob"), "insert into m_firma values " + rows.join(", "));
}

// Removes both a file and a folder at the login path, because
// folderInPlaceOfTheFileFailsOnlyAtLogin leaves a folder there that QFile::remove alone would not
// delete.
void TestLogin::init()
{
    QFile::remove(loginFilePath());
    QDir(loginFilePath()).removeRecursively();
    m_dm = std::make_unique<TdmCon>();
    // A successful login fills the global dmCon, so it must point at this test's data module.
    dmCon = m_dm.get();
    // The directory connection goes to the TLS server; directoryWithoutTls and
    // unreachableDirectoryStillRemembersNames override this after init.
    dmCon->conTavoMob.setServer(m_directory.host);
    dmCon->conTavoMob.setPort(m_directory.port);
    m_dialog = std::make_unique<TfrmLogin>(nullptr);
    m_shown.clear();
    // Message texts are collected rather than shown, so tests compare the exact texts and their
    // count.
    setMessageBoxSeam([this](QWidget *, const QString &, const QString &text) { m_shown << text; });
    m_directoryLog = logSize(m_directory);
    m_companyLog = logSize(m_company);
}

void TestLogin::verifyPasswordNotOnDisk(const QString &password) const
{
    // A password of a few letters turns up in any log by chance.
    if (password.size() < 6)
        return;
    const QByteArray secret = password.toUtf8();
    QVERIFY(!rememberedFile().contains(secret));
    QVERIFY(!logSince(m_directory, m_directoryLog).toUtf8().contains(secret));
    QVERIFY(!logSince(m_company, m_companyLog).toUtf8().contains(secret));
    // The digest is also searched for in the company log, since with type HashSHA2 the digest is
    // what reaches that server.
    QVERIFY(!logSince(m_company, m_companyLog).contains(sha256(password)));
}

// Clears the seam, destroys the dialog before the data module, then nulls dmCon so it never points
// at the freed module.
void TestLogin::cleanup()
{
    setMessageBoxSeam({});
    m_dialog.reset();
    m_dm.reset();
    dmCon = nullptr;
}

// Drops every company database and the directory through the postgres database, since PostgreSQL
// refuses to drop the database a session is connected to.
void TestLogin::cleanupTestCase()
{
    for (const QString &db : m_companyDbs)
        adminExec(m_company, "postgres", QStringLiteral("drop database if exists %1").arg(db));
    adminExec(m_directory, "postgres", "drop database if exists tavo_mob");
    setAppDataFolderSeam({});
}

// Only the exact type "HashSHA2" turns the password into a hex digest; other letter case, a
// trailing blank or an empty type give the password back unchanged, blanks included. The UTF-8 row
// shows a non-ASCII letter is hashed from its UTF-8 bytes.
void TestLogin::passwordRule_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("hashType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("digest") << "abc"
                            << "HashSHA2"
                            << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("empty password digest") << ""
                                           << "HashSHA2"
                                           << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("other case") << "abc"
                                << "hashsha2"
                                << "abc";
    QTest::newRow("trailing space") << "abc"
                                    << "HashSHA2 "
                                    << "abc";
    QTest::newRow("empty type") << " a b "
                                << ""
                                << " a b ";
    QTest::newRow("UTF-8 bytes") << "ă"
                                 << "HashSHA2"
                                 << "817789243c880b917385edcc706add33c1bc42fc0422d967e66ddbc29926b798";
}

void TestLogin::passwordRule()
{
    QFETCH(QString, password);
    QFETCH(QString, hashType);
    QFETCH(QString, expected);
    QCOMPARE(passwordValue(password, hashType), expected);
}

// Both :8080 and :18080 give http, while :443 and an empty address give https; hashTypes relies on
// the https result for companies with no JAS address.
void TestLogin::schemeRule_data()
{
    QTest::addColumn<QString>("jasIp");
    QTest::addColumn<QString>("expected");
    QTest::newRow("8080") << "jas.firma.ro:8080"
                          << "http";
    QTest::newRow("18080") << "10.0.0.5:18080"
                           << "http";
    QTest::newRow("443") << "jas.firma.ro:443"
                         << "https";
    QTest::newRow("empty") << ""
                           << "https";
}

void TestLogin::schemeRule()
{
    QFETCH(QString, jasIp);
    QFETCH(QString, expected);
    QCOMPARE(jasProtocol(jasIp), expected);
}

// Checks the design: title, a 362 by 158 size, a masked password field, Login as the only and
// default button, and focus starting on the password field. QTRY_COMPARE waits because focus
// arrives only after the window is exposed.
void TestLogin::dialogLayout()
{
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(m_dialog->windowTitle(), QString("frmLogin"));
    QCOMPARE(m_dialog->size(), QSize(362, 158));
    QCOMPARE(m_dialog->Edit3->echoMode(), QLineEdit::Password);
    QCOMPARE(m_dialog->Button1->text(), QString("Login"));
    QCOMPARE(m_dialog->Button1->geometry(), QRect(77, 120, 75, 30));
    QVERIFY(m_dialog->Button1->isDefault());
    QTRY_COMPARE(QApplication::focusWidget(), m_dialog->Edit3);
    QCOMPARE(m_dialog->findChildren<QPushButton *>().size(), 1);
    // Tab order: password, Login, company, user name.
    for (QWidget *next : {static_cast<QWidget *>(m_dialog->Button1), static_cast<QWidget *>(m_dialog->Edit1),
                          static_cast<QWidget *>(m_dialog->Edit2), static_cast<QWidget *>(m_dialog->Edit3)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestLogin::passwordShowsAStarPerCharacter_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    // "parola 1" has 8 characters, the blank included, so 8 stars; "Parola.2025!" has 12, so 12
    // stars.
    QTest::newRow("letters and a blank") << "parola 1"
                                         << "********";
    QTest::newRow("digits and punctuation") << "Parola.2025!"
                                            << "************";
}

void TestLogin::passwordShowsAStarPerCharacter()
{
    QFETCH(QString, password);
    QFETCH(QString, shown);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QTRY_COMPARE(QApplication::focusWidget(), m_dialog->Edit3);
    QTest::keyClicks(m_dialog->Edit3, password);
    QCOMPARE(m_dialog->Edit3->text(), password);
    QCOMPARE(m_dialog->Edit3->displayText(), shown);
    // Only the password is masked.
    QTest::keyClicks(m_dialog->Edit1, password);
    QCOMPARE(m_dialog->Edit1->displayText(), password);
}

// Types as a user would: the password first, where focus starts, then two Tabs past Button1 to
// reach Edit1, the company, and one Tab to the user name. selectAll makes the typed text replace
// names the dialog loaded on show. Return in Edit2 fires the default Login button.
void TestLogin::typeLogin(const QString &company, const QString &user, const QString &password)
{
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QTRY_COMPARE(QApplication::focusWidget(), m_dialog->Edit3);
    QTest::keyClicks(m_dialog->Edit3, password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_dialog->Edit1);
    m_dialog->Edit1->selectAll();
    QTest::keyClicks(m_dialog->Edit1, company);
    QTest::keyClick(m_dialog->Edit1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_dialog->Edit2);
    m_dialog->Edit2->selectAll();
    QTest::keyClicks(m_dialog->Edit2, user);
    QTest::keyClick(m_dialog->Edit2, Qt::Key_Return);
}

// Raw bytes of the remembered file, or an empty array when it cannot be opened.
QByteArray TestLogin::rememberedFile() const
{
    QFile f(loginFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Firma Hash with the right password: no message, the dialog accepted and hidden, and every dmCon
// global filled from the directory row and the company database, with scheme http for the :8080
// address.
void TestLogin::successfulLoginThroughTheDialog()
{
    typeLogin("Firma Hash", "ana", kPassword);
    QCOMPARE(m_shown, QStringList());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QVERIFY(!m_dialog->isVisible());

    QCOMPARE(dmCon->glNumeFirma, QString("Firma Hash"));
    QCOMPARE(dmCon->glUser, QString("ana"));
    QCOMPARE(dmCon->glUserPass, kPassword);
    QCOMPARE(dmCon->glDataBase, QString("login_hash"));
    QCOMPARE(dmCon->glUserRol, QString("operator import"));
    QCOMPARE(dmCon->glEuPL, QString("Sediu central"));
    QCOMPARE(dmCon->glJasIP, QString("jas.firma.ro:8080"));
    QCOMPARE(dmCon->glJasProtocol, QString("http"));
    QVERIFY(m_dialog->Edit3->text().isEmpty());

    QVERIFY(dmCon->dsAplicatieMobEmitent.isOpen() && dmCon->dsEu.isOpen());
    QVERIFY(!dmCon->dsEmitent.isOpen() && !dmCon->dsAplicatieMob.isOpen() && !m_dialog->dsTavoMobil->isOpen());
    // The company connection uses SSL mode Prefer, while the directory connection insists on TLS,
    // as directoryWithoutTls shows.
    QCOMPARE(dmCon->conTavo.sslMode(), SslMode::Prefer);
    QCOMPARE(dmCon->conTavo.database(), QString("login_hash"));

    // The file parses back to one row holding only company and user name; verifyPasswordNotOnDisk
    // then confirms the password is in neither the file nor the logs.
    LoginTable remembered;
    readLoginStorage(rememberedFile(), remembered);
    QCOMPARE(remembered.rows().size(), size_t(1));
    QCOMPARE(remembered.rows().front().company, std::optional<QString>("Firma Hash"));
    QCOMPARE(remembered.rows().front().username, std::optional<QString>("ana"));
    verifyPasswordNotOnDisk(kPassword);
}

// Every row logs in with kPassword. login_hash stored its digest, so only the exact "HashSHA2"
// matches it, while the other three share login_plain, which stored plain text. Only Firma Hash
// has a JAS address (:8080, hence http); login_plain has none, hence https.
void TestLogin::hashTypes_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("jasProtocol");
    QTest::newRow("HashSHA2 sends the digest") << "Firma Hash"
                                               << "http";
    QTest::newRow("null sends the text") << "Firma Plain"
                                         << "https";
    QTest::newRow("hashsha2 sends the text") << "Firma hashsha2"
                                             << "https";
    QTest::newRow("HashSHA2 with a space sends the text") << "Firma spatiu"
                                                          << "https";
}

void TestLogin::hashTypes()
{
    QFETCH(QString, company);
    QFETCH(QString, jasProtocol);
    typeLogin(company, "ana", kPassword);
    QCOMPARE(m_shown, QStringList());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dmCon->glJasProtocol, jasProtocol);
}

void TestLogin::failures_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unknown company") << "Firma Nimeni"
                                     << "ana" << kPassword << "Companie inexistenta.";
    // The company name is matched exactly: one trailing blank makes it unknown.
    QTest::newRow("trailing space") << "Firma Hash "
                                    << "ana" << kPassword << "Companie inexistenta.";
    QTest::newRow("wrong password") << "Firma Hash"
                                    << "ana"
                                    << "gresit"
                                    << "User, Password eronate.";
    // With HashSHA2 the typed text is hashed again, so typing the stored digest itself is refused.
    QTest::newRow("digest typed as the password") << "Firma Hash"
                                                  << "ana" << sha256(kPassword) << "User, Password eronate.";
    QTest::newRow("application not registered")
        << "Firma fara aplicatie"
        << "ana" << kPassword << "Aplicatia wimportfactvintra nu este disponibila.";
    // ion's stored password is "x", so the password check passes and the refusal comes from the
    // missing grant.
    QTest::newRow("no grant") << "Firma Plain"
                              << "ion"
                              << "x"
                              << "Aplicatia wimportfactvintra nu este disponibila pentru user-ul ion.";
    // The dsEu prefix names the dataset whose declared field is absent from the result.
    QTest::newRow("eu without gln") << "Firma fara gln"
                                    << "ana" << kPassword << "dsEu: Field 'gln' not found.";
    // Every text typed reaches the server as data, never as SQL.
    QTest::newRow("company name as SQL") << "Firma Hash'; delete from m_firma; --"
                                         << "ana" << kPassword << "Companie inexistenta.";
    QTest::newRow("user name as SQL") << "Firma Plain"
                                      << "ana' or '1'='1" << kPassword << "User, Password eronate.";
    QTest::newRow("password as SQL") << "Firma Plain"
                                     << "ana"
                                     << "x' or '1'='1'; --"
                                     << "User, Password eronate.";
    // A null port reads as 0, which no server listens on.
    QTest::newRow("company without a port")
        << "Firma fara port"
        << "ana" << kPassword
        << "Cannot connect to host \"127.0.0.1\", port 0: the server is unreachable or refused the connection.";
    // The reserved .invalid domain never resolves, so the host lookup itself fails.
    QTest::newRow("company host not found") << "Firma gazda necunoscuta"
                                            << "ana" << kPassword << "Host \"gazda-necunoscuta.invalid\" not found.";
}

// On every failure the dialog stays open with company and password as typed, the company is
// already in glNumeFirma and the remembered file, and no check dataset is left open. The count of
// 8 shows the SQL-looking company name deleted nothing.
void TestLogin::failures()
{
    QFETCH(QString, company);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    typeLogin(company, user, password);
    QCOMPARE(m_shown, QStringList{shown});
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->Edit1->text(), company);
    QCOMPARE(m_dialog->Edit3->text(), password);
    QCOMPARE(dmCon->glNumeFirma, company);
    QVERIFY(!dmCon->dsEmitent.isOpen() && !dmCon->dsAplicatieMob.isOpen() && !m_dialog->dsTavoMobil->isOpen());
    QVERIFY(rememberedFile().contains(company.toUtf8()));
    verifyPasswordNotOnDisk(password);
    QCOMPARE(adminQuery(m_directory, QStringLiteral("tavo_mob"), "select count(*) from m_firma"), QStringList{"8"});
    // The settings step comes after the fields of the checks are filled: they keep their new values.
    if (company == u"Firma fara gln")
        QCOMPARE(dmCon->glUser, user);
    else
        QVERIFY(dmCon->glUser.isEmpty());
}

void TestLogin::directoryWithoutTls()
{
    // The directory connection insists on TLS: a server without it is refused.
    dmCon->conTavoMob.setServer(m_company.host);
    dmCon->conTavoMob.setPort(m_company.port);
    typeLogin("Firma Hash", "ana", kPassword);
    QCOMPARE(m_shown, QStringList{"SSL connection is not allowed."});
    QVERIFY(m_dialog->isVisible());
    QVERIFY(dmCon->glUser.isEmpty());
}

void TestLogin::unreachableDirectoryStillRemembersNames()
{
    // Nothing listens on port 1, so the directory connection fails with a message naming the
    // directory host.
    dmCon->conTavoMob.setPort(1);
    typeLogin("Firma Hash", "ana", kPassword);
    QCOMPARE(m_shown.size(), 1);
    QVERIFY2(m_shown.front().contains(QStringLiteral("\"%1\"").arg(m_directory.host)), qPrintable(m_shown.front()));
    // The names were saved before the directory was reached, in compact JSON with company before
    // username.
    QVERIFY(rememberedFile().contains("\"company\":\"Firma Hash\",\"username\":\"ana\""));
    QVERIFY(dmCon->glUser.isEmpty());
}

void TestLogin::escapeDoesNotClose()
{
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // Escape would normally reject a QDialog; this dialog has to stay open.
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QVERIFY(m_dialog->isVisible());
}

void TestLogin::rememberedAtTheNextShow()
{
    // The unknown company fails, yet its names are still saved to the file.
    typeLogin("Firma Nimeni", "maria", "x");
    QCOMPARE(m_shown.size(), 1);
    m_dialog->hide();
    // Typed but never saved: the next showing shows the file's record.
    m_dialog->Edit1->selectAll();
    QTest::keyClicks(m_dialog->Edit1, "altceva");
    // Showing again reloads Edit1 from the file, dropping the unsaved "altceva".
    m_dialog->show();
    QCOMPARE(m_dialog->Edit1->text(), QString("Firma Nimeni"));

    // A new run: a new dialog shows the remembered names.
    m_dialog = std::make_unique<TfrmLogin>(nullptr);
    m_dialog->show();
    QCOMPARE(m_dialog->Edit1->text(), QString("Firma Nimeni"));
    QCOMPARE(m_dialog->Edit2->text(), QString("maria"));
    // Only company and user name come back; the password is never saved, so its field is empty.
    QVERIFY(m_dialog->Edit3->text().isEmpty());
}

// A file of three bytes and no JSON: showing reports the reader's error, naming position 3 after
// those bytes, and still opens the dialog with dsLogin open and empty.
void TestLogin::brokenFileIsReportedAndTheDialogOpensEmpty()
{
    QFile f(loginFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF");
    f.close();
    m_dialog->show();
    QCOMPARE(m_shown, QStringList{"[FireDAC][Stan]-719. Invalid JSON storage format. Position [3]."});
    QVERIFY(m_dialog->isVisible());
    QVERIFY(m_dialog->Edit1->text().isEmpty());
    QVERIFY(m_dialog->dsLogin.isOpen());
    QVERIFY(m_dialog->dsLogin.rows().empty());
}

// A folder standing where the file should be is read as no file at show, and fails only when login
// tries to write the names.
void TestLogin::folderInPlaceOfTheFileFailsOnlyAtLogin()
{
    QVERIFY(QDir().mkpath(loginFilePath()));
    // Showing finds no file there: nothing is loaded and nothing is shown.
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QCOMPARE(m_shown, QStringList());
    QVERIFY(m_dialog->dsLogin.isOpen());
    QVERIFY(m_dialog->dsLogin.rows().empty());
    QVERIFY(m_dialog->Edit1->text().isEmpty());

    // Login cannot save the names and stops there, with the system's reason.
    typeLogin("Firma Hash", "ana", kPassword);
#ifdef _WIN32
    // Windows refuses to open a folder as a file with "access denied", in
    // the system's words (without their final full stop).
    wchar_t text[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED, 0, text,
                   512, nullptr);
    QString reason = QString::fromWCharArray(text).trimmed();
    // The expected format adds its own final full stop, so the system's full stop is dropped to
    // avoid doubling it.
    if (reason.endsWith(u'.'))
        reason.chop(1);
#else
    // Elsewhere the reason is the C library's text for opening a directory as a file.
    const QString reason = QString::fromLocal8Bit(std::strerror(EISDIR));
#endif
    QCOMPARE(
        m_shown,
        QStringList{
            QStringLiteral("Cannot create file \"%1\". %2.").arg(QDir::toNativeSeparators(loginFilePath()), reason)});
    QVERIFY(m_dialog->isVisible());
    // The failed save stops the login before glNumeFirma is set or the directory connection opens,
    // unlike the failures rows, where the save succeeds.
    QVERIFY(dmCon->glNumeFirma.isEmpty());
    QVERIFY(!dmCon->conTavoMob.connected());
    // The folder is left in place; init removes it before the next test.
    QVERIFY(QFileInfo(loginFilePath()).isDir());
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
