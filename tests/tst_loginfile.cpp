/*
 * Qt Test cases for saving and loading the table of remembered logins as a JSON file. Before each
 * test, init makes a fresh temporary folder. typed() returns a table that is still being edited,
 * so saving must post the edit first. The tests check how the file path is joined, the round trip,
 * error messages that carry the system's reason, a failed write, saving through a symbolic link
 * with the file's permissions kept, loading a missing file, and the folder taken from
 * XDG_CONFIG_HOME or HOME.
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

// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestLoginFile : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function; replacing the pointer deletes the previous folder with its
    // files.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
    }
    void joinRule_data();
    void joinRule();
    void saveAndLoad();
    void cannotCreateCarriesTheSystemReason_data();
    void cannotCreateCarriesTheSystemReason();
    void failedWriteLeavesTheOldFileWhole();
    void saveFollowsASymbolicLinkAndKeepsPermissions();
    void missingFileCannotBeOpened();
    void applicationDataFolder();

private:
    QString path() const { return m_tmp->filePath(QStringLiteral("TavoLorun.json")); }
    std::unique_ptr<QTemporaryDir> m_tmp;
};

// A separator is added only when the folder does not end with one, and an unknown folder gives the
// bare file name.
void TestLoginFile::joinRule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no separator at the end") << "/home/ana/.config"
                                             << "/home/ana/.config/TavoLorun.json";
    QTest::newRow("separator at the end") << "/home/ana/.config/"
                                          << "/home/ana/.config/TavoLorun.json";
    QTest::newRow("folder unknown") << ""
                                    << "TavoLorun.json";
}

void TestLoginFile::joinRule()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    setAppDataFolderSeam([folder] { return folder; });
    QCOMPARE(loginFilePath(), expected);
    setAppDataFolderSeam({});
}

// The saved bytes must equal writeLoginStorage of the same table, with the slash escaped. After a
// second save with nothing changed, only the file itself may be left in the folder, with no
// temporary or backup copy.
void TestLoginFile::saveAndLoad()
{
    LoginTable t = typed(QStringLiteral("Firma / Demo"), QStringLiteral("ana"));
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
    saveLoginFile(loaded, path());
    QCOMPARE(contents(path()), before);
    QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TavoLorun.json"});
}

// Each row names a target whose creation the system refuses, with the error number it reports.
void TestLoginFile::cannotCreateCarriesTheSystemReason_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    QTest::addColumn<int>("error");      // the system's error number for it
    QTest::newRow("folder that is a file") << "plain/TavoLorun.json" << ENOTDIR;
    QTest::newRow("folder missing") << "none/TavoLorun.json" << ENOENT;
    QTest::newRow("folder in place of the file") << "folder" << EISDIR;
    QTest::newRow("read-only file") << "readonly.json" << EACCES;
}

void TestLoginFile::cannotCreateCarriesTheSystemReason()
{
    QFETCH(QString, target);
    QFETCH(int, error);
    // Sets up a plain file to use as a folder, a folder to stand in place of the file, and a saved
    // file that is then made read-only.
    QFile plain(m_tmp->filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir(m_tmp->path()).mkpath(QStringLiteral("folder")));
    const QString readOnly = m_tmp->filePath(QStringLiteral("readonly.json"));
    {
        LoginTable old = typed(QStringLiteral("Veche"), QStringLiteral("ana"));
        saveLoginFile(old, readOnly);
    }
    QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The superuser is not held back by permission bits, so the read-only case cannot fail for
    // that user.
    if (error == EACCES && ::geteuid() == 0)
        QSKIP("the superuser may write any file");
    // The read-only file must keep its bytes even when it is the target of the failing save.
    const QByteArray before = contents(readOnly);

    const QString path = m_tmp->filePath(target);
    LoginTable t = typed(QStringLiteral("a"), QStringLiteral("b"));
    const QString message = failureOf([&] { saveLoginFile(t, path); });
    // The message gives the path with native separators and the system's text for the error
    // number.
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
    QCOMPARE(contents(readOnly), before);
    QVERIFY(QFileInfo(m_tmp->filePath(QStringLiteral("folder"))).isDir());
}

// The writer puts half the bytes into the open device and then throws. Its message must reach the
// caller unchanged, the named file must keep its old bytes, and no other file may remain in the
// folder.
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

// The name in the temporary folder is a link to a file in another folder. Saving through the link
// must write the linked file, leave the link in place and keep the group-read mode set before. Qt
// also reports the current user's read and write flags, because that user owns the file.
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
    QCOMPARE(QFile::permissions(target),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser | QFile::WriteUser);
}

// The table is open and its edit is finished before the load. The failed load must leave it
// closed, and the message must start with the path and then go on with the system's reason.
void TestLoginFile::missingFileCannotBeOpened()
{
    LoginTable t = typed(QStringLiteral("a"), QStringLiteral("b"));
    t.finishEdit();
    const QString missing = m_tmp->filePath(QStringLiteral("none.json"));
    const QString message = failureOf([&] { loadLoginFile(t, missing); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)), qPrintable(message));
    QVERIFY(!t.isOpen());
}

void TestLoginFile::applicationDataFolder()
{
    // The environment is saved here and put back at the end, because appDataFolder reads these
    // variables.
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
    // The save made both missing folder levels, and neither gives read to the group or others, nor
    // execute to others.
    for (const QString &made : {xdg, m_tmp->filePath(QStringLiteral("new"))})
        QCOMPARE(QFileInfo(made).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());

    // A home folder that does not exist yet is made with it.
    qunsetenv("XDG_CONFIG_HOME");
    const QString home = m_tmp->filePath(QStringLiteral("home/ana"));
    qputenv("HOME", home.toUtf8());
    QCOMPARE(appDataFolder(), home + QStringLiteral("/.config"));
    QCOMPARE(loginFilePath(), home + QStringLiteral("/.config/TavoLorun.json"));
    QVERIFY(!QFileInfo::exists(m_tmp->filePath(QStringLiteral("home"))));
    saveRememberedLogin(t);
    QCOMPARE(contents(home + QStringLiteral("/.config/TavoLorun.json")), writeLoginStorage(t));

    // A null saved value means the variable was not set before, so it is removed again rather than
    // set to an empty value.
    savedXdg.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedXdg);
    qputenv("HOME", savedHome);
}

QTEST_GUILESS_MAIN(TestLoginFile)
#include "tst_loginfile.moc"
