// Start-up and view benchmark of the whole program.
//
//   wimport-viewbench [FILE [--shot PNG]]
//   wimport-viewbench --soak ROUNDS [--warmup N] [--every N] [--parts load|importa|both]
//                     [--dialog] [--pg HOST PORT] FILE [FILE2]
//
// Starts the program's windows as the program does (the same preparation,
// the four long-lived objects in their order, the main window shown), and
// reports the time until the main window is on screen. With FILE, it then
// opens the import window, loads the workbook as the operator's Load does,
// and scrolls the grid to the middle, to the end and back to the top,
// painting each position; it reports each step's time and the process's
// memory, with the workbook on screen. With --shot, it saves a picture of
// the import window with the workbook loaded, before scrolling. Run it under
// a real X server (xvfb-run) or QT_QPA_PLATFORM=offscreen.
//
// With --soak, it works the import window as an operator does over a day:
// each round chooses a workbook through the open-file dialog (its seam
// answers with FILE and FILE2 in turn) and presses Importa against the
// PostgreSQL server given by --pg (role tavo, password in WIFV_DB_PASSWORD;
// a function that only takes the document's length is created there), and
// every 50 rounds presses Clear. With --dialog the real dialog comes up and
// the file is typed into it instead. --parts load or importa runs one half
// alone; Importa alone loads the first workbook once and empties only the
// log every 50 rounds. After the warm-up rounds it prints the resident
// memory and the count of Qt objects every N rounds, then the growth and
// the classes whose objects grew in number.
#include "dmcon.h"
#include "errordisplay.h"
#include "longlivedobjects.h"
#include "pgenvironment.h"
#include "spreadsheetview.h"
#include "startup.h"
#include "tfimportfactvintra.h"
#include "tfmenuimportfactvintra.h"

#include <QApplication>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double statusMiB(const char *field)
{
#ifdef __linux__
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return double(std::atol(line.c_str() + n + 1)) / 1024.0;
#else
    (void)field; // the process's figures are read from Linux's /proc only
#endif
    return 0;
}

// Paints the widget now, as the next frame would.
void paintNow(QWidget *w)
{
    w->repaint();
    QCoreApplication::processEvents();
}

// The Qt objects reachable from the application, the top-level widgets
// and the extra roots (objects without a parent), by class.
using ObjectCount = std::map<std::string, long>;

void countTree(const QObject *object, ObjectCount &count)
{
    ++count[object->metaObject()->className()];
    for (const QObject *child : object->children())
        countTree(child, count);
}

ObjectCount countObjects(std::initializer_list<const QObject *> roots)
{
    ObjectCount count;
    countTree(qApp, count);
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (!w->parent())
            countTree(w, count);
    for (const QObject *root : roots)
        if (!root->parent())
            countTree(root, count);
    return count;
}

long total(const ObjectCount &count)
{
    long n = 0;
    for (const auto &[name, k] : count)
        n += k;
    return n;
}

// Lets the event loop run as it would between two clicks: posted events,
// deferred deletes, a paint.
void settle(QWidget *window)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->repaint();
    QCoreApplication::processEvents();
}

struct SoakOptions {
    long rounds = 0, warmup = 50, every = 100;
    bool load = true, importa = true;
    bool realDialog = false; // the real open-file dialog, answered as the operator would
    QString host;
    int port = 0;
    QStringList files;
};

int soak(const SoakOptions &o)
{
    wifv::TfImportFactVintra *window = wifv::fImportFactVintra;
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    long shown = 0;
    QString lastShown;
    wifv::setMessageBoxSeam([&](QWidget *, const QString &, const QString &text) {
        ++shown;
        lastShown = text;
    });
    long chosen = 0;
    QTimer answer;
    if (o.realDialog) {
        // The file is typed into the dialog and accepted once it is up.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->selectFile(o.files[int(chosen++ % o.files.size())]);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept, protected there
            }
        });
        answer.start(0);
    } else {
        wifv::setOpenFileDialogSeam(
            [&](QWidget *) -> std::optional<QString> { return o.files[int(chosen++ % o.files.size())]; });
    }
    if (o.importa) {
        wifv::PgConnection &connection = wifv::dmCon->conTavo;
        connection.setServer(o.host);
        connection.setPort(o.port);
        connection.setDatabase(QStringLiteral("postgres"));
        connection.setUsername(QStringLiteral("tavo"));
        connection.setPassword(qEnvironmentVariable("WIFV_DB_PASSWORD"));
        connection.setSslMode(wifv::SslMode::Prefer);
        wifv::guarded([&] {
            connection.execute(QStringLiteral("create or replace function o_import_factfi_vintra(pemitent text, "
                                              "pjson text) returns integer language sql as $$ select length(pjson) $$"),
                               {});
            connection.close();
        });
        if (shown) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(lastShown));
            return 1;
        }
        wifv::dmCon->glUser = QStringLiteral("soak");
    }
    if (!o.load)
        QTest::mouseClick(window->ButtonAlegeFisier, Qt::LeftButton);

    long imported = 0;
    auto round = [&](long n) {
        // Clear empties the view too: Importa alone keeps its workbook and
        // empties the log only.
        if (n % 50 == 0 && o.load)
            QTest::mouseClick(window->ButtonClear, Qt::LeftButton);
        else if (n % 50 == 0)
            window->Memo1->clear();
        if (o.load)
            QTest::mouseClick(window->ButtonAlegeFisier, Qt::LeftButton);
        if (o.importa) {
            QTest::mouseClick(window->ButtonImporta, Qt::LeftButton);
            if (window->Memo1->document()->lastBlock().text() == u"Factura s-a importat")
                ++imported;
        }
        settle(window);
    };
    const QObject *model = &window->dxSpreadSheet1->model();
    for (long n = 1; n <= o.warmup; ++n)
        round(n);
    const ObjectCount before = countObjects({model});
    const double rssBefore = statusMiB("VmRSS:");
    std::printf("| round | resident MiB | Qt objects |\n|---|---|---|\n");
    std::printf("| %ld | %.1f | %ld |\n", o.warmup, rssBefore, total(before));
    for (long n = o.warmup + 1; n <= o.warmup + o.rounds; ++n) {
        round(n);
        if ((n - o.warmup) % o.every == 0 || n == o.warmup + o.rounds)
            std::printf("| %ld | %.1f | %ld |\n", n, statusMiB("VmRSS:"), total(countObjects({model})));
        std::fflush(stdout);
    }
    const ObjectCount after = countObjects({model});
    const double grown = statusMiB("VmRSS:") - rssBefore;
    std::printf("\nafter %ld warm-up rounds, %ld rounds (%s): resident memory %+.2f MiB (%+.1f KiB a round), "
                "Qt objects %+ld\n",
                o.warmup, o.rounds,
                o.load && o.importa ? "load + Importa"
                : o.load            ? "load"
                                    : "Importa",
                grown, grown * 1024 / double(o.rounds), total(after) - total(before));
    for (const auto &[name, k] : after) {
        const auto was = before.find(name);
        const long delta = k - (was == before.end() ? 0 : was->second);
        if (delta != 0)
            std::printf("  %s %+ld\n", name.c_str(), delta);
    }
    if (o.importa)
        std::printf("Importa logged success %ld times in %ld presses\n", imported, o.warmup + o.rounds);
    std::printf("messages shown: %ld%s%s\n", shown, shown ? ", the last: " : "", qPrintable(lastShown));
    wifv::setOpenFileDialogSeam({});
    wifv::setMessageBoxSeam({});
    return shown == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const auto start = Clock::now();
    wifv::pg::clearEnvironment();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    wifv::prepareApplication();
    const double qtReady = since(start);

    wifv::LongLivedObjects objects;
    const double created = since(start);
    objects.mainWindow().show();
    if (!QTest::qWaitForWindowExposed(&objects.mainWindow()))
        return 1;
    paintNow(&objects.mainWindow());
    const double onScreen = since(start);
    std::printf("| start-up step | ms since main() |\n|---|---|\n");
    std::printf("| Qt ready | %.1f |\n| the four objects created | %.1f |\n| main window on screen | %.1f |\n\n",
                qtReady, created, onScreen);
    std::printf("memory with the main window up: %.1f MiB resident, %.1f MiB peak\n\n", statusMiB("VmRSS:"),
                statusMiB("VmHWM:"));
    if (argc < 2)
        return 0;
    if (std::strcmp(argv[1], "--soak") == 0) {
        SoakOptions o;
        QString parts = QStringLiteral("both");
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--soak" && more)
                o.rounds = std::atol(argv[++i]);
            else if (a == "--warmup" && more)
                o.warmup = std::atol(argv[++i]);
            else if (a == "--every" && more)
                o.every = std::max(1L, std::atol(argv[++i]));
            else if (a == "--dialog")
                o.realDialog = true;
            else if (a == "--parts" && more)
                parts = QString::fromLocal8Bit(argv[++i]);
            else if (a == "--pg" && i + 2 < argc) {
                o.host = QString::fromLocal8Bit(argv[++i]);
                o.port = std::atoi(argv[++i]);
            } else
                o.files << QString::fromLocal8Bit(argv[i]);
        }
        o.load = parts != u"importa";
        o.importa = parts != u"load";
        if (o.rounds <= 0 || o.files.isEmpty() || (o.importa && o.port <= 0)) {
            std::fprintf(stderr, "usage: wimport-viewbench --soak ROUNDS [--warmup N] [--every N] "
                                 "[--parts load|importa|both] [--dialog] [--pg HOST PORT] FILE [FILE2]\n");
            return 2;
        }
        return soak(o);
    }

    wifv::TfImportFactVintra *window = wifv::fImportFactVintra;
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QTableView *table = window->dxSpreadSheet1->table();
    QWidget *grid = table->viewport();

    auto step = [&](const char *name, auto &&action) {
        const auto t = Clock::now();
        action();
        paintNow(grid);
        std::printf("| %s | %.1f |\n", name, since(t));
    };
    std::printf("| view step | ms |\n|---|---|\n");
    step("load and show", [&] { window->LoadWorkbook(QString::fromLocal8Bit(argv[1])); });
    if (argc >= 4 && std::strcmp(argv[2], "--shot") == 0 && !window->grab().save(QString::fromLocal8Bit(argv[3])))
        return 1;
    QScrollBar *bar = table->verticalScrollBar();
    step("scroll to the middle", [&] { bar->setValue(bar->maximum() / 2); });
    step("scroll one page", [&] { bar->setValue(bar->value() + bar->pageStep()); });
    step("scroll to the end", [&] { bar->setValue(bar->maximum()); });
    step("scroll to the top", [&] { bar->setValue(0); });
    const int rows = table->model()->rowCount();
    const int visible = table->rowAt(grid->height() - 1) - table->rowAt(0) + 1;
    std::printf("\ngrid rows %d, rows visible %d\n", rows, visible);
    std::printf("memory with the workbook on screen: %.1f MiB resident, %.1f MiB peak\n", statusMiB("VmRSS:"),
                statusMiB("VmHWM:"));
    return 0;
}
