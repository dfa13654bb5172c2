#include "apptitle.h"
#include "errordisplay.h"
#include "errors.h"
#include "modaldriver.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace wifv;
using wifv::test::ModalDriver;

class TestErrorDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setApplicationTitle(QStringLiteral("wimportfactvintra")); }
    void cleanup() { setMessageBoxSeam({}); }
    void guardShowsEscapingError_data();
    void guardShowsEscapingError();
    void guardShowsNothingForAbort();
    void guardRunsHandlerToCompletion();
    void realBoxIsCriticalWithOneOk();
};

void TestErrorDisplay::guardShowsEscapingError_data()
{
    QTest::addColumn<QString>("message"); // raised by the second step; null: no step fails
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("ends in a letter") << "Companie inexistenta"
                                      << QStringList{"wimportfactvintra", "Companie inexistenta."}
                                      << QStringList{"first", "second"};
    QTest::newRow("ends in a double quote")
        << "password authentication failed for user \"tavo\""
        << QStringList{"wimportfactvintra", "password authentication failed for user \"tavo\""}
        << QStringList{"first", "second"};
    QTest::newRow("nothing fails") << QString() << QStringList() << QStringList{"first", "second", "third"};
}

void TestErrorDisplay::guardShowsEscapingError()
{
    QFETCH(QString, message);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, steps);
    QWidget window;
    window.show();
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    // The platform may call the window active (Windows: the foreground
    // window) before the application has taken in its activation; the error
    // display asks the application.
    QTRY_COMPARE(QApplication::activeWindow(), &window);

    QStringList boxes;
    QWidget *owner = nullptr;
    setMessageBoxSeam([&](QWidget *o, const QString &caption, const QString &text) {
        owner = o;
        boxes << caption << text;
    });
    // A handler of three steps; a failing step ends it, the rest is skipped.
    QStringList done;
    const auto step = [&](const QString &name, const QString &failure) {
        done << name;
        if (!failure.isNull())
            throw Error(failure);
    };
    guarded([&] {
        step(QStringLiteral("first"), QString());
        step(QStringLiteral("second"), message);
        step(QStringLiteral("third"), QString());
    });
    QCOMPARE(boxes, shown);
    QCOMPARE(owner, shown.isEmpty() ? nullptr : &window);
    QCOMPARE(done, steps);
}

void TestErrorDisplay::guardShowsNothingForAbort()
{
    int calls = 0;
    setMessageBoxSeam([&](QWidget *, const QString &, const QString &) { ++calls; });
    guarded([] { throw Abort(); });
    QCOMPARE(calls, 0);
    guarded([] { throw std::runtime_error("x"); });
    QCOMPARE(calls, 1);
}

void TestErrorDisplay::guardRunsHandlerToCompletion()
{
    int calls = 0;
    setMessageBoxSeam([&](QWidget *, const QString &, const QString &) { ++calls; });
    int steps = 0;
    guarded([&] { steps = 2; });
    QCOMPARE(steps, 2);
    QCOMPARE(calls, 0);
}

void TestErrorDisplay::realBoxIsCriticalWithOneOk()
{
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = -1;
    ModalDriver driver([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        QVERIFY(box->button(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    });
    guarded([] { throw Error(QStringLiteral("Nu s-a ales nici un fisier...")); });
    QVERIFY(driver.passed());
    QCOMPARE(caption, QString("wimportfactvintra"));
    QCOMPARE(text, QString("Nu s-a ales nici un fisier..."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, 1);
}

QTEST_MAIN(TestErrorDisplay)
#include "tst_errordisplay.moc"
