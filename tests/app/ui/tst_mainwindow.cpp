#include "dmcon.h"
#include "errordisplay.h"
#include "loginfile.h"
#include "longlivedobjects.h"
#include "modaldriver.h"
#include "tfimportfactvintra.h"
#include "tfmenuimportfactvintra.h"
#include "tfrmlogin.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef _WIN32
#include "apptitle.h"
#include "startup.h"

#include <QFile>
#include <QProcess>
#endif

using namespace wifv;
using wifv::test::ModalDriver;

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_appData.isValid());
        setAppDataFolderSeam([folder = m_appData.path()] { return folder; });
    }
    void init();
    void cleanup();
    void longLivedObjects();
    void loggedOutShowsOnlyLogin();
    void loginOkShowsMenu();
    void databaseLabelWrapsAtDesignWidth();
    void loginClosedLeavesLoggedOut();
    void importButtonShowsOneWindow();
    void minimisedImportWindowStaysMinimised();
    void anchorsFollowResize();
    void closingMainWindowEndsProgram();
#ifdef _WIN32
    void titleOfTheRunningExecutable_data();
    void titleOfTheRunningExecutable();
    void reportTitle();
#endif

private:
    template <class T>
    T *find(const char *name) const
    {
        return m_app->mainWindow().findChild<T *>(QString::fromLatin1(name));
    }
    // Presses Login and ends the dialog with OK or without; false when the
    // dialog did not come up or a check on it failed.
    bool login(bool accept);
    std::unique_ptr<LongLivedObjects> m_app;
    QTemporaryDir m_appData;
};

void TestMainWindow::init()
{
    m_app = std::make_unique<LongLivedObjects>();
    m_app->mainWindow().show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_app->mainWindow()));
}

void TestMainWindow::cleanup()
{
    m_app.reset();
    QVERIFY(!dmCon && !frmLogin && !fImportFactVintra && !fMenuImportFactVintra);
}

bool TestMainWindow::login(bool accept)
{
    ModalDriver dialog([accept](QWidget *modal) {
        QCOMPARE(modal, static_cast<QWidget *>(frmLogin));
        QVERIFY(frmLogin->isVisible());
        accept ? frmLogin->accept() : frmLogin->reject();
    });
    QTest::mouseClick(find<QPushButton>("ButtonLogin"), Qt::LeftButton);
    return dialog.passed();
}

void TestMainWindow::longLivedObjects()
{
    QVERIFY(fMenuImportFactVintra == &m_app->mainWindow());
    QVERIFY(dmCon && frmLogin && fImportFactVintra);
    QCOMPARE(frmLogin->parentWidget(), fMenuImportFactVintra);
    QCOMPARE(fImportFactVintra->parentWidget(), fMenuImportFactVintra);
    QVERIFY(fImportFactVintra->isWindow());
    QVERIFY(!frmLogin->isVisible());
    QVERIFY(!fImportFactVintra->isVisible());
    QVERIFY(dmCon->glUser.isEmpty() && dmCon->glDataBase.isEmpty() && dmCon->glNumeFirma.isEmpty());
    QVERIFY(!dmCon->conTavoMob.connected() && !dmCon->conTavo.connected());
}

void TestMainWindow::loggedOutShowsOnlyLogin()
{
    auto &w = m_app->mainWindow();
    QCOMPARE(w.windowTitle(), QString("fMenuImportFactVintra"));
    QCOMPARE(w.size(), QSize(359, 262));

    auto *panelLogin = find<QFrame>("PanelLogin");
    QCOMPARE(panelLogin->geometry(), QRect(0, 0, 359, 41));
    QVERIFY(panelLogin->isVisible());
    QVERIFY(!find<QFrame>("PanelMenu")->isVisible());

    auto *button = find<QPushButton>("ButtonLogin");
    QVERIFY(button->isVisible());
    QCOMPARE(button->text(), QString("Login"));
    QCOMPARE(button->geometry(), QRect(12, 5, 75, 30));
    auto *version = find<QLabel>("Label1");
    QVERIFY(version->isVisible());
    QCOMPARE(version->text(), QString("wImportFactVintra v. 2025.07.28"));
    QCOMPARE(version->pos(), QPoint(161, 2));
    QVERIFY(version->font().bold());
    QCOMPARE(version->palette().color(QPalette::WindowText), QColor(0, 0, 128));

    for (const char *name : {"LabelUser", "LabelDataBase", "Label2", "Button1", "Shape1"})
        QVERIFY2(!find<QWidget>(name)->isVisible(), name);
}

void TestMainWindow::loginOkShowsMenu()
{
    dmCon->glUser = QStringLiteral("ana");
    dmCon->glDataBase = QStringLiteral("tavo_firma_demo");
    QVERIFY(login(true));

    auto *panelMenu = find<QFrame>("PanelMenu");
    QVERIFY(!find<QFrame>("PanelLogin")->isVisible());
    QVERIFY(panelMenu->isVisible());
    QCOMPARE(panelMenu->geometry(), QRect(0, 0, 359, 262));
    QCOMPARE(find<QLabel>("LabelUser")->text(), QString("User ana"));
    QCOMPARE(find<QLabel>("LabelDataBase")->text(), QString("tavo_firma_demo"));
    QVERIFY(find<QLabel>("LabelUser")->isVisible());
    QVERIFY(find<QLabel>("Label2")->isVisible());
    auto *import = find<QPushButton>("Button1");
    QVERIFY(import->isVisible());
    QCOMPARE(import->text(), QString("Import facturi furnizor Vintra"));
    QCOMPARE(import->geometry(), QRect(12, 64, 197, 25));
    QCOMPARE(find<QFrame>("Shape1")->geometry(), QRect(-196, 40, 600, 2));
    // A word wider than the design width widens the label instead of being cut.
    auto *database = find<QLabel>("LabelDataBase");
    QVERIFY(database->width() >= database->fontMetrics().horizontalAdvance("tavo_firma_demo"));
}

void TestMainWindow::databaseLabelWrapsAtDesignWidth()
{
    dmCon->glDataBase = QStringLiteral("Firma de test SRL Iasi");
    QVERIFY(login(true));
    auto *database = find<QLabel>("LabelDataBase");
    QCOMPARE(database->text(), QString("Firma de test SRL Iasi"));
    QCOMPARE(database->width(), 81);
    QVERIFY(database->height() > 2 * database->fontMetrics().height());
}

void TestMainWindow::loginClosedLeavesLoggedOut()
{
    dmCon->glUser = QStringLiteral("ana");
    QVERIFY(login(false));
    QVERIFY(find<QFrame>("PanelLogin")->isVisible());
    QVERIFY(!find<QFrame>("PanelMenu")->isVisible());
    QCOMPARE(find<QLabel>("LabelUser")->text(), QString("LabelUser"));
}

void TestMainWindow::importButtonShowsOneWindow()
{
    QVERIFY(login(true));
    auto *button = find<QPushButton>("Button1");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(fImportFactVintra->isVisible());
    m_app->mainWindow().activateWindow();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(fImportFactVintra->isActiveWindow());

    int importWindows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        importWindows += qobject_cast<TfImportFactVintra *>(w) != nullptr;
    QCOMPARE(importWindows, 1);

    // Closing only hides it; the next press shows the same window again.
    TfImportFactVintra *before = fImportFactVintra;
    fImportFactVintra->close();
    QVERIFY(!fImportFactVintra->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(fImportFactVintra->isVisible());
    QCOMPARE(fImportFactVintra, before);
}

void TestMainWindow::minimisedImportWindowStaysMinimised()
{
    QVERIFY(login(true));
    auto *button = find<QPushButton>("Button1");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(fImportFactVintra->isVisible());
    fImportFactVintra->showMinimized();
    QTRY_VERIFY(fImportFactVintra->isMinimized());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(fImportFactVintra->isMinimized());
}

void TestMainWindow::anchorsFollowResize()
{
    auto &w = m_app->mainWindow();
    w.resize(459, 262);
    QTRY_COMPARE(find<QLabel>("Label1")->pos(), QPoint(261, 2));
    QCOMPARE(find<QPushButton>("ButtonLogin")->pos(), QPoint(12, 5));
    w.resize(359, 262);
    QTRY_COMPARE(find<QLabel>("Label1")->pos(), QPoint(161, 2));

    QVERIFY(login(true));
    const int labelWidth = find<QLabel>("Label2")->width();
    w.resize(459, 300);
    QTRY_COMPARE(find<QFrame>("PanelMenu")->size(), QSize(459, 300));
    QCOMPARE(find<QFrame>("Shape1")->geometry(), QRect(-196, 40, 700, 2));
    QCOMPARE(find<QLabel>("Label2")->geometry().topLeft(), QPoint(261, 2));
    QCOMPARE(find<QLabel>("Label2")->width(), labelWidth);
    QCOMPARE(find<QPushButton>("Button1")->geometry(), QRect(12, 64, 197, 25));
}

void TestMainWindow::closingMainWindowEndsProgram()
{
    QVERIFY(login(true));
    QTest::mouseClick(find<QPushButton>("Button1"), Qt::LeftButton);
    QTRY_VERIFY(fImportFactVintra->isVisible());

    QEventLoop loop;
    QTimer::singleShot(0, [this] { m_app->mainWindow().close(); });
    QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0); // ending the application ends every running loop
}

#ifdef _WIN32
// The title comes from the file name of the executable that runs: this test
// program is copied under each name and the copy reports the title that the
// program's start-up preparation derives.
void TestMainWindow::titleOfTheRunningExecutable_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::newRow("the program's own name") << "wImportFactVintra.exe"
                                            << "wimportfactvintra";
    QTest::newRow("cut at the first full stop") << "WImport.Fact.Vintra.exe"
                                                << "Wimport";
    QTest::newRow("first letter keeps its case")
        << QStringLiteral(u"\u00CEMPORT\u0102.exe") << QStringLiteral(u"\u00CEmport\u0103");
}

void TestMainWindow::titleOfTheRunningExecutable()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(fileName);
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    const QString report = dir.filePath(QStringLiteral("title.txt"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WIFV_TITLE_REPORT"), report);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(copy, {QStringLiteral("reportTitle")});
    QVERIFY2(child.waitForFinished(120000), qPrintable(child.errorString()));
    QCOMPARE(child.exitCode(), 0);
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), title);
}

void TestMainWindow::reportTitle()
{
    const QString report = qEnvironmentVariable("WIFV_TITLE_REPORT");
    if (report.isEmpty())
        QSKIP("run by titleOfTheRunningExecutable in a renamed copy");
    prepareApplication();
    QFile file(report);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(applicationTitle().toUtf8());
}
#endif

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
