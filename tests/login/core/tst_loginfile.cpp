/*
 * Tests the login file layer: turning an application-data folder into the login file path, saving
 * a LoginTable to disk, loading it back, and the messages produced when either step fails. The
 * init slot gives each test function, and each data row, a fresh temporary folder, and path()
 * names the login file inside it. The helper typed() builds a table that is still being edited,
 * and contents() reads a file back so it can be compared with writeLoginStorage's bytes. The
 * _WIN32 switch splits the platform tests. POSIX error numbers, symbolic links and XDG/HOME lookup
 * sit on one side. Windows error codes and the shell's roaming folder sit on the other.
 */
#include "errors.h"
#include "failure.h"
#include "loginfile.h"
#include "loginstorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>
#endif

using namespace wifv;
using wifv::test::failureOf;

namespace {

LoginTable typed(const QString &company, const QString &username)
{
    LoginTable t;
    t.open();
    t.setValue(LoginTable::Company, company);
    t.setValue(LoginTable::Username, username);
    return t; // left editing: saving must post it
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same here. Tests that need to tell them apart check existence separately.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLoginFile : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this before every test function and every data row. Assigning a new QTemporaryDir
    // destroys the previous one, which deletes its folder, so no test sees another's files.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
    }
    void joinRule_data();
    void joinRule();
    void saveAndLoad();
#ifndef _WIN32
    void cannotCreateCarriesTheSystemReason_data();
    void cannotCreateCarriesTheSystemReason();
#endif
    void failedWriteLeavesTheOldFileWhole();
#ifndef _WIN32
    void saveFollowsASymbolicLinkAndKeepsPermissions();
    void missingFileCannotBeOpened();
    void applicationDataFolder();
#endif
#ifdef _WIN32
    void cannotCreateCarriesTheWindowsReason_data();
    void cannotCreateCarriesTheWindowsReason();
    void missingFileNamedWithBackslashes();
    void roamingApplicationDataFolder();
#endif

private:
    QString path() const
    {
        // The same fixed name that loginFilePath() appends, so directory listings and path
        // comparisons in the tests agree with it.
        return m_tmp->filePath(QStringLiteral("TavoLorun.json"));
    }
    std::unique_ptr<QTemporaryDir> m_tmp;
};

void TestLoginFile::joinRule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
#ifndef _WIN32
    QTest::newRow("no separator at the end") << "/home/ana/.config"
                                             << "/home/ana/.config/TavoLorun.json";
    QTest::newRow("separator at the end") << "/home/ana/.config/"
                                          << "/home/ana/.config/TavoLorun.json";
#endif
#ifdef _WIN32
    QTest::newRow("no separator at the end") << "C:\\Users\\ana\\AppData\\Roaming"
                                             << "C:\\Users\\ana\\AppData\\Roaming\\TavoLorun.json";
    QTest::newRow("backslash at the end") << "C:\\Users\\ana\\AppData\\Roaming\\"
                                          << "C:\\Users\\ana\\AppData\\Roaming\\TavoLorun.json";
    QTest::newRow("drive root") << "D:\\"
                                << "D:\\TavoLorun.json";
#endif
    // With no folder known, the result is the bare file name with no separator in front, on both
    // platforms.
    QTest::newRow("folder unknown") << ""
                                    << "TavoLorun.json";
}

void TestLoginFile::joinRule()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    // The seam replaces the real folder lookup with a lambda that returns this row's folder, so
    // the join can be checked without touching the environment.
    setAppDataFolderSeam([folder] { return folder; });
    QCOMPARE(loginFilePath(), expected);
    // An empty function puts the default lookup back, so later tests see the real folder again.
    setAppDataFolderSeam({});
}

void TestLoginFile::saveAndLoad()
{
    LoginTable t = typed(QStringLiteral("Firma / Demo"), QStringLiteral("ana"));
    // The pending edit from typed() is posted by the save. The file then holds exactly
    // writeLoginStorage's bytes, with the slash in the company name written escaped.
    saveLoginFile(t, path());
    QVERIFY(!t.editing());
    QCOMPARE(contents(path()), writeLoginStorage(t));
    QVERIFY(contents(path()).contains(R"("company":"Firma \/ Demo")"));

    LoginTable loaded;
    loadLoginFile(loaded, path());
    QVERIFY(loaded.isOpen());
    QCOMPARE(loaded.rows(), t.rows());
    // Saving again with nothing changed writes the same bytes.
    const QByteArray before = contents(path());
    // A table that was loaded and never edited must save to identical bytes, change counter
    // included, so repeated load-and-save cycles do not drift.
    saveLoginFile(loaded, path());
    QCOMPARE(contents(path()), before);
    // The listing includes hidden files, so any temporary or backup file left next to the target
    // by the save would make this comparison fail.
    QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TavoLorun.json"});
}

#ifndef _WIN32
// Each row names a target whose creation fails with a known errno. The expected message ends with
// the system's text for that number.
void TestLoginFile::cannotCreateCarriesTheSystemReason_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    QTest::addColumn<int>("error");      // the system's error number for it
    // The test body creates "plain" as an ordinary file, so a path that treats it as a folder
    // fails with ENOTDIR.
    QTest::newRow("folder that is a file") << "plain/TavoLorun.json" << ENOTDIR;
    QTest::newRow("folder missing") << "none/TavoLorun.json" << ENOENT;
    // The body creates "folder" as a directory, so the target of the save is itself a directory.
    QTest::newRow("folder in place of the file") << "folder" << EISDIR;
    QTest::newRow("read-only file") << "readonly.json" << EACCES;
}

void TestLoginFile::cannotCreateCarriesTheSystemReason()
{
    QFETCH(QString, target);
    QFETCH(int, error);
    // This setup runs for every row, so each row sees the same file, directory and read-only file,
    // whatever its own target is.
    QFile plain(m_tmp->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(m_tmp->path()).mkpath(QStringLiteral("folder")));
    const QString readOnly = m_tmp->filePath(QStringLiteral("readonly.json"));
    {
        // The table lives in its own block, so only the file it wrote remains afterwards.
        LoginTable old = typed(QStringLiteral("Veche"), QStringLiteral("ana"));
        saveLoginFile(old, readOnly);
    }
    // Clearing every write bit makes the "read-only file" row fail with EACCES for an ordinary
    // account.
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // An effective user id of 0 bypasses file permissions, so that row cannot fail and is skipped.
    // The other rows still run for that account.
    if (error == EACCES && ::geteuid() == 0)
        QSKIP("the superuser may write any file");
    const QByteArray before = contents(readOnly);

    const QString path = m_tmp->filePath(target);
    LoginTable t = typed(QStringLiteral("a"), QStringLiteral("b"));
    const QString message = failureOf([&] { saveLoginFile(t, path); });
    // The path is shown with native separators, and the reason comes from strerror converted from
    // the local 8-bit encoding. For "folder missing", the message quotes the temporary folder
    // followed by /none/TavoLorun.json, then gives the ENOENT text.
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
    // A failed save must not touch the existing read-only file, nor remove the directory that
    // stands where the file would go.
    QCOMPARE(contents(readOnly), before);
    QVERIFY(QFileInfo(m_tmp->filePath(QStringLiteral("folder"))).isDir());
}

#endif

// The third argument to saveLoginFile replaces the writer. This one writes half of the bytes and
// then throws Error, which failureOf turns into its message text. The old file must stay
// byte-for-byte as it was, and no second file may be left in the folder.
void TestLoginFile::failedWriteLeavesTheOldFileWhole()
{
    LoginTable old = typed(QStringLiteral("Veche"), QStringLiteral("ana"));
    saveLoginFile(old, path());
    const QByteArray before = contents(path());

    LoginTable changed = typed(QStringLiteral("Noua"), QStringLiteral("ion"));
    const QString message = failureOf([&] {
        saveLoginFile(changed, path(), [](QIODevice &file, const QByteArray &bytes) {
            file.write(bytes.left(bytes.size() / 2));
            throw Error(QStringLiteral("disk full"));
        });
    });
    QCOMPARE(message, QString("disk full"));
    QCOMPARE(contents(path()), before);
    QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TavoLorun.json"});
}

#ifndef _WIN32
// The login path becomes a symbolic link to a file in another folder, which has owner read/write
// and group read permissions. Saving through the link must keep the link a link, put the new bytes
// into the file it points to, and keep that file's permissions.
void TestLoginFile::saveFollowsASymbolicLinkAndKeepsPermissions()
{
    QVERIFY(QDir(m_tmp->path()).mkpath(QStringLiteral("real")));
    const QString target = m_tmp->filePath(QStringLiteral("real/remembered.json"));
    LoginTable first = typed(QStringLiteral("Prima"), QStringLiteral("ana"));
    saveLoginFile(first, target);
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(target, path()));

    LoginTable second = typed(QStringLiteral("A doua"), QStringLiteral("ion"));
    saveLoginFile(second, path());
    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(contents(target), writeLoginStorage(second));
    // ReadUser and WriteUser appear because Qt reports the current user's rights, and this process
    // owns the file, so they match the owner bits.
    QCOMPARE(QFile::permissions(target),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
}

// The table is open with a posted row before the load, so the check at the end shows that a failed
// load closes the table. Only the message's prefix is compared, because the system's reason text
// varies.
void TestLoginFile::missingFileCannotBeOpened()
{
    LoginTable t = typed(QStringLiteral("a"), QStringLiteral("b"));
    t.finishEdit();
    const QString missing = m_tmp->filePath(QStringLiteral("none.json"));
    const QString message = failureOf([&] { loadLoginFile(t, missing); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)), qPrintable(message));
    QVERIFY(!t.isOpen());
}

// When XDG_CONFIG_HOME is set it is used as the folder itself. Otherwise the folder is HOME
// followed by /.config. Both original values are saved first, so they can be put back at the end.
void TestLoginFile::applicationDataFolder()
{
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
    const QString xdg = m_tmp->filePath(QStringLiteral("new/xdg"));
    qputenv("XDG_CONFIG_HOME", xdg.toUtf8());
    QCOMPARE(appDataFolder(), xdg);
    QCOMPARE(loginFilePath(), xdg + QStringLiteral("/TavoLorun.json"));
    // Asking makes nothing; the save makes the folder, for its owner only.
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("new"))));
    LoginTable t = typed(QStringLiteral("Firma"), QStringLiteral("ana"));
    saveRememberedLogin(t);
    QCOMPARE(contents(xdg + QStringLiteral("/TavoLorun.json")), writeLoginStorage(t));
    // Both the XDG folder and its parent "new" were created by the save. The mask requires group
    // read, other read and other execute all to be clear on each of them.
    for (const QString &made : {xdg, m_tmp->filePath(QStringLiteral("new"))})
        QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());

    // A home folder that does not exist yet is made with it.
    qunsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, the lookup falls back to HOME. Here HOME points at a folder that
    // does not exist yet, so the save must create the whole chain.
    const QString home = m_tmp->filePath(QStringLiteral("home/ana"));
    qputenv("HOME", home.toUtf8());
    QCOMPARE(appDataFolder(), home + QStringLiteral("/.config"));
    QCOMPARE(loginFilePath(), home + QStringLiteral("/.config/TavoLorun.json"));
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("home"))));
    saveRememberedLogin(t);
    QCOMPARE(contents(home + QStringLiteral("/.config/TavoLorun.json")), writeLoginStorage(t));

    // isNull tells an unset variable from one set to empty, so a variable that was originally
    // absent is removed again rather than left set to an empty value.
    savedXdg.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedXdg);
    qputenv("HOME", savedHome);
}

#endif

#ifdef _WIN32
namespace {

// The system's text for an error code, as it ends a "Cannot create file"
// message: without its final full stop and line break.
QString windowsErrorText(DWORD code)
{
    // The buffer holds 512 wide characters. FormatMessageW returns how many it wrote, or zero on
    // failure, which gives an empty text.
    wchar_t buffer[512] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, 512, nullptr);
    // Converting only the returned length ignores the rest of the buffer. trimmed() removes the
    // line break that system messages end with, before the full stop is checked.
    QString text = QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// The roaming application-data folder as the shell names it today.
QString roamingFolderFromShell()
{
    wchar_t *path = nullptr;
    // The shell allocates the returned string, and it must be released with CoTaskMemFree whether
    // or not the call succeeded.
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path);
    const QString folder = SUCCEEDED(result) ? QString::fromWCharArray(path) : QString();
    CoTaskMemFree(path);
    return folder;
}

} // namespace

void TestLoginFile::cannotCreateCarriesTheWindowsReason_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    QTest::addColumn<int>("error");      // the system's error code for it
    // Windows reports a missing folder as "path not found". It reports both a directory in place
    // of the file and a read-only file as "access denied". There is no row for a file standing in
    // for a folder.
    QTest::newRow("folder missing") << "none/TavoLorun.json" << int(ERROR_PATH_NOT_FOUND);
    QTest::newRow("folder in place of the file") << "folder" << int(ERROR_ACCESS_DENIED);
    QTest::newRow("read-only file") << "readonly.json" << int(ERROR_ACCESS_DENIED);
}

void TestLoginFile::cannotCreateCarriesTheWindowsReason()
{
    QFETCH(QString, target);
    QFETCH(int, error);
    QVERIFY(QDir(m_tmp->path()).mkpath(QStringLiteral("folder")));
    const QString readOnly = m_tmp->filePath(QStringLiteral("readonly.json"));
    {
        LoginTable old = typed(QStringLiteral("Veche"), QStringLiteral("ana"));
        saveLoginFile(old, readOnly);
    }
    // Dropping the write permission makes the file read-only on Windows, so saving over it should
    // be refused.
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadUser));
    if (target == QStringLiteral("readonly.json")) {
        // Wine run by the superuser writes read-only files as the superuser may.
        const HANDLE probe = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(readOnly).utf16()),
                                         GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
            QSKIP("this account may write read-only files");
        }
    }
    const QByteArray before = contents(readOnly);

    const QString path = m_tmp->filePath(target);
    LoginTable t = typed(QStringLiteral("a"), QStringLiteral("b"));
    const QString message = failureOf([&] { saveLoginFile(t, path); });
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), windowsErrorText(DWORD(error))));
    QCOMPARE(contents(readOnly), before);
    QVERIFY(QFileInfo(m_tmp->filePath(QStringLiteral("folder"))).isDir());
    // Gives the file its write permission back once the row has been checked.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// A failed load must name the path with backslashes. The size check requires text after the
// prefix: the separators are swapped one-for-one, so both prefixes have the same length, and a
// longer message means a system reason follows.
void TestLoginFile::missingFileNamedWithBackslashes()
{
    LoginTable t = typed(QStringLiteral("a"), QStringLiteral("b"));
    t.finishEdit();
    const QString missing = m_tmp->filePath(QStringLiteral("none.json"));
    const QString message = failureOf([&] { loadLoginFile(t, missing); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(QDir::toNativeSeparators(missing))),
             qPrintable(message));
    QVERIFY(message.size() > QStringLiteral("Cannot open file \"%1\". ").arg(missing).size());
    QVERIFY(!t.isOpen());
}

// Without an override the file goes to the roaming folder that the shell
// reports, with the same bytes as everywhere else. A file already there is
// put back afterwards; WIFV_KEEP_LOGIN_FILE=1 leaves the new one for a look.
void TestLoginFile::roamingApplicationDataFolder()
{
    // Clears any seam, so the real shell lookup is being tested.
    setAppDataFolderSeam({});
    const QString shell = roamingFolderFromShell();
    QVERIFY(!shell.isEmpty());
    QCOMPARE(appDataFolder(), shell);
    // The APPDATA environment variable, in native form, must name the same folder the shell
    // reports.
    QCOMPARE(QDir::toNativeSeparators(qEnvironmentVariable("APPDATA")), shell);
    const QString path = loginFilePath();
    QCOMPARE(path, shell + QStringLiteral("\\TavoLorun.json"));

    // Any login file already at the real location is read first, so it can be written back after
    // the test.
    const bool existed = QFile::exists(path);
    const QByteArray previous = contents(path);
    // The company name contains a slash, double quotes and non-ASCII letters, which exercises
    // escaping and UTF-8 output in the real file.
    LoginTable t = typed(QStringLiteral(u"Firma / \"Demo\" \u0103\u0219"), QStringLiteral("ana"));
    saveLoginFile(t, path);
    const QByteArray written = contents(path);
    if (existed) {
        QFile f(path);
        // Puts back the user's earlier file. A new file is removed unless WIFV_KEEP_LOGIN_FILE is
        // exactly "1".
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(previous) == previous.size());
    } else if (qEnvironmentVariable("WIFV_KEEP_LOGIN_FILE") != QStringLiteral("1")) {
        QVERIFY(QFile::remove(path));
    }
    const QByteArray expected =
        "\xEF\xBB\xBF"
        R"({"FDBS":{"Version":16,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table",)"
        R"("Name":"dsLogin","TabID":0,"EnforceConstraints":false,"MinimumCapacity":50,"CheckNotNull":false,)"
        R"("ColumnList":[{"class":"Column","Name":"company","SourceID":1,"DataType":"WideString","Size":200,)"
        R"("Searchable":true,"AllowNull":true,"Base":true,"OAllowNull":true,"OInUpdate":true,"OInWhere":true,)"
        R"("SourceSize":200},{"class":"Column","Name":"username","SourceID":2,"DataType":"WideString","Size":200,)"
        R"("Searchable":true,"AllowNull":true,"Base":true,"OAllowNull":true,"OInUpdate":true,"OInWhere":true,)"
        R"("SourceSize":200}],"ConstraintList":[],"ViewList":[],"RowList":[{"RowID":0,"Original":)"
        R"({"company":"Firma \/ \"Demo\" )"
        "\xC4\x83\xC8\x99"
        R"(","username":"ana"}}]}],"RelationList":[],"UpdatesJournal":{"SavePoint":1,"Changes":[]}}}})";
    QCOMPARE(written, expected);
}
#endif

QTEST_GUILESS_MAIN(TestLoginFile)
#include "tst_loginfile.moc"
