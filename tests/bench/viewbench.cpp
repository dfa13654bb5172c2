// Start-up and view benchmark of the whole program.
//
//   wimport-viewbench [FILE [--shot PNG] [--figures COLUMN] [--find TEXT]]
//   wimport-viewbench --soak ROUNDS [--warmup N] [--every N] [--parts load|importa|both]
//                     [--dialog] [--tsv] [--pg HOST PORT] FILE [FILE2]
//
// Starts the program's windows as the program does (the same preparation,
// the four long-lived objects in their order, the main window shown), and
// reports the time until the main window is on screen. With FILE, it then
// opens the import window, loads the workbook as the operator's Load does,
// and scrolls the grid to the middle, to the end and back to the top,
// painting each position; it reports each step's time and the process's
// memory, with the workbook on screen. With --shot, it saves a picture of
// the import window with the workbook loaded, before scrolling; after the
// scrolling it times Ctrl+End, Ctrl+Home and Ctrl+Down. With
// --figures (a column's letters, E for the prices of the generated
// invoices), it times the figures of that whole column (rows 1 to 1048576):
// worked out alone, best and median of several runs, and as the operator
// gets them, the column header clicked until the figures are on screen.
// With --find, it times the search for TEXT through the workbook from A1,
// as the find bar runs it: best and median of several runs, each a new
// search that has formatted no number yet.
// Run it under a real X server (xvfb-run) or QT_QPA_PLATFORM=offscreen.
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
// the classes whose objects grew in number; --tsv prints one line of
// figures instead (see the end of soak()).
#include "dmcon.h"
#include "errordisplay.h"
#include "longlivedobjects.h"
#include "pgenvironment.h"
#include "procstatus.h"
#include "selectionfigures.h"
#include "sheetsearch.h"
#include "spreadsheetview.h"
#include "startup.h"
#include "tfimportfactvintra.h"
#include "tfmenuimportfactvintra.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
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
#include <deque>
#include <map>
#include <optional>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double statusMiB(const char *field)
{
    return double(wifv::bench::statusKiB(field)) / 1024.0;
}

// What the program holds on the heap, in MiB: allocated and not yet freed
// (glibc's count). Beside the resident memory it tells what the program
// keeps from what the allocator keeps for later.
double heapInUseMiB()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1048576.0;
#else
    return 0;
#endif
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

double mean(const std::deque<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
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

// The index of the option `name` among the arguments after the file; 0
// when it is not given with a value.
int optionAt(int argc, char **argv, const char *name)
{
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return i;
    return 0;
}

// The figures of one whole column of the sheet on display: alone, then as
// the operator gets them by the column's header.
int timeFigures(wifv::SpreadsheetView *view, const QString &letters)
{
    std::uint32_t column = 0;
    for (const QChar c : letters.toUpper()) {
        if (c < u'A' || c > u'Z')
            return 2;
        column = column * 26 + std::uint32_t(c.unicode() - u'A' + 1);
    }
    if (column == 0 || column > wifv::kSheetColumns)
        return 2;
    --column;
    const wifv::Sheet *sheet = view->model().activeSheet();
    if (!sheet)
        return 1;
    const std::vector<wifv::CellRange> whole{{0, column, wifv::kSheetRows - 1, column}};
    constexpr int kRuns = 7;
    std::vector<double> ms;
    QString text;
    for (int run = 0; run < kRuns; ++run) {
        const auto t = Clock::now();
        const wifv::SelectionFigures figures =
            wifv::selectionFigures(view->workbook(), *sheet, view->look().geometry(), whole);
        text = wifv::figuresText(figures, view->model().formatter(), view->workbook().date1904);
        ms.push_back(since(t));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("| figures of column %s, rows 1 to %u, alone (best of %d) | %.1f |\n", qPrintable(letters.toUpper()),
                wifv::kSheetRows, kRuns, ms.front());
    std::printf("| the same, median | %.1f |\n", ms[ms.size() / 2]);
    // The header clicked: the selection, the figures worked out from the
    // event loop and the label painted.
    QTableView *table = view->table();
    QHeaderView *header = table->horizontalHeader();
    table->scrollTo(table->model()->index(table->rowAt(0), int(column)));
    const QPoint middle(header->sectionViewportPosition(int(column)) + header->sectionSize(int(column)) / 2,
                        header->height() / 2);
    const auto t = Clock::now();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
    const double clicked = since(t);
    table->viewport()->repaint();
    const double painted = since(t);
    while (view->figures()->text().isEmpty() && since(t) < 10000)
        QCoreApplication::processEvents();
    const double counted = since(t);
    paintNow(view->window());
    std::printf("| column %s header clicked: the selection made | %.1f |\n", qPrintable(letters.toUpper()), clicked);
    std::printf("| the grid painted with the selection | %.1f |\n", painted);
    std::printf("| the figures in the label | %.1f |\n", counted);
    std::printf("| the window painted with them | %.1f |\n", since(t));
    std::printf("\nfigures: %s\nthe label: %s\n", qPrintable(text), qPrintable(view->figures()->text()));
    return view->figures()->text() == text ? 0 : 1;
}

// The search for a text from the first cell of the sheet on display.
int timeFind(wifv::SpreadsheetView *view, const QString &text)
{
    const wifv::Workbook &book = view->workbook();
    if (book.activeSheet < 0)
        return 1;
    constexpr int kRuns = 5;
    std::vector<double> ms;
    std::optional<wifv::SheetPlace> found;
    for (int run = 0; run < kRuns; ++run) {
        const auto t = Clock::now();
        const wifv::SheetSearch search(book, view->model().formatter(), {text});
        found = search.find({book.activeSheet, 0, 0}, wifv::SheetSearch::Direction::Forward);
        ms.push_back(since(t));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("| find \"%s\" from A1 (best of %d) | %.1f |\n", qPrintable(text), kRuns, ms.front());
    std::printf("| the same, median | %.1f |\n", ms[ms.size() / 2]);
    if (found)
        std::printf("\nfound in sheet %d at %s%u\n", found->sheet + 1, qPrintable(wifv::columnLetters(found->column)),
                    found->row + 1);
    else
        std::printf("\nno match\n");
    return 0;
}

struct SoakOptions {
    long rounds = 0, warmup = 50, every = 100;
    bool load = true, importa = true;
    bool realDialog = false; // the real open-file dialog, answered as the operator would
    bool tsv = false;        // one line of figures instead of the table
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
    // Resident memory swings by a few MiB from one round to the next with
    // what the allocator keeps for later (most with big workbooks): the
    // growth compares its means over the last rounds of the warm-up and of
    // the run.
    constexpr size_t kMeanOver = 25;
    std::deque<double> recent;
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
        recent.push_back(statusMiB("VmRSS:"));
        if (recent.size() > kMeanOver)
            recent.pop_front();
    };
    const QObject *model = &window->dxSpreadSheet1->model();
    for (long n = 1; n <= o.warmup; ++n)
        round(n);
    const ObjectCount before = countObjects({model});
    const double rssBefore = mean(recent), heapBefore = heapInUseMiB();
    if (!o.tsv) {
        std::printf("| round | resident MiB | heap in use MiB | Qt objects |\n|---|---|---|---|\n");
        std::printf("| %ld | %.1f | %.2f | %ld |\n", o.warmup, rssBefore, heapBefore, total(before));
    }
    const auto start = Clock::now();
    for (long n = o.warmup + 1; n <= o.warmup + o.rounds; ++n) {
        round(n);
        if (!o.tsv && ((n - o.warmup) % o.every == 0 || n == o.warmup + o.rounds)) {
            std::printf("| %ld | %.1f | %.2f | %ld |\n", n, statusMiB("VmRSS:"), heapInUseMiB(),
                        total(countObjects({model})));
            std::fflush(stdout);
        }
    }
    const double msPerRound = since(start) / double(o.rounds);
    const ObjectCount after = countObjects({model});
    const double rssAfter = mean(recent), heapAfter = heapInUseMiB();
    if (o.tsv) {
        // rounds, resident MiB after the warm-up and at the end (means over
        // the last 25 rounds of each), heap in use
        // MiB then and at the end, Qt objects then and at the end, ms a
        // round, Importa's successes, messages shown
        std::printf("%ld\t%.2f\t%.2f\t%.2f\t%.2f\t%ld\t%ld\t%.1f\t%ld\t%ld\n", o.rounds, rssBefore, rssAfter,
                    heapBefore, heapAfter, total(before), total(after), msPerRound, imported, shown);
    } else {
        const double grown = rssAfter - rssBefore;
        std::printf("\nafter %ld warm-up rounds, %ld rounds (%s, %.1f ms a round): resident memory (means of 25 "
                    "rounds) %+.2f MiB "
                    "(%+.1f KiB a round), heap in use %+.2f MiB, Qt objects %+ld\n",
                    o.warmup, o.rounds,
                    o.load && o.importa ? "load + Importa"
                    : o.load            ? "load"
                                        : "Importa",
                    msPerRound, grown, grown * 1024 / double(o.rounds), heapAfter - heapBefore,
                    total(after) - total(before));
        for (const auto &[name, k] : after) {
            const auto was = before.find(name);
            const long delta = k - (was == before.end() ? 0 : was->second);
            if (delta != 0)
                std::printf("  %s %+ld\n", name.c_str(), delta);
        }
        if (o.importa)
            std::printf("Importa logged success %ld times in %ld presses\n", imported, o.warmup + o.rounds);
        std::printf("messages shown: %ld%s%s\n", shown, shown ? ", the last: " : "", qPrintable(lastShown));
    }
    wifv::setOpenFileDialogSeam({});
    wifv::setMessageBoxSeam({});
    return shown == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const auto start = Clock::now();
    std::optional<SoakOptions> soakOptions;
    if (argc >= 2 && std::strcmp(argv[1], "--soak") == 0) {
        SoakOptions o;
        QString parts = QStringLiteral("both");
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            const bool more = i + 1 < argc;
            if (a == "--soak" && more)
                o.rounds = std::atol(argv[++i]);
            else if (a == "--warmup" && more)
                o.warmup = std::max(0L, std::atol(argv[++i]));
            else if (a == "--every" && more)
                o.every = std::max(1L, std::atol(argv[++i]));
            else if (a == "--dialog")
                o.realDialog = true;
            else if (a == "--tsv")
                o.tsv = true;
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
        if (o.rounds <= 0 || o.files.isEmpty() || (o.importa && o.port <= 0) ||
            (parts != u"both" && parts != u"load" && parts != u"importa")) {
            std::fprintf(stderr, "usage: wimport-viewbench --soak ROUNDS [--warmup N] [--every N] "
                                 "[--parts load|importa|both] [--dialog] [--tsv] [--pg HOST PORT] FILE [FILE2]\n");
            return 2;
        }
        soakOptions = o;
    }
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
    if (soakOptions)
        return soak(*soakOptions);
    const double onScreen = since(start);
    std::printf("| start-up step | ms since main() |\n|---|---|\n");
    std::printf("| Qt ready | %.1f |\n| the four objects created | %.1f |\n| main window on screen | %.1f |\n\n",
                qtReady, created, onScreen);
    std::printf("memory with the main window up: %.1f MiB resident, %.1f MiB peak\n\n", statusMiB("VmRSS:"),
                statusMiB("VmHWM:"));
    if (argc < 2)
        return 0;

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
    if (const int shot = optionAt(argc, argv, "--shot");
        shot > 0 && !window->grab().save(QString::fromLocal8Bit(argv[shot + 1])))
        return 1;
    QScrollBar *bar = table->verticalScrollBar();
    step("scroll to the middle", [&] { bar->setValue(bar->maximum() / 2); });
    step("scroll one page", [&] { bar->setValue(bar->value() + bar->pageStep()); });
    step("scroll to the end", [&] { bar->setValue(bar->maximum()); });
    step("scroll to the top", [&] { bar->setValue(0); });
    // Moving with the keys across the whole sheet, each move painted.
    table->setCurrentIndex(table->model()->index(0, 0));
    step("Ctrl+End to the last used cell", [&] { QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier); });
    const QModelIndex end = table->currentIndex();
    step("Ctrl+Home back to A1", [&] { QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier); });
    step("Ctrl+Down to the edge of column A's data",
         [&] { QTest::keyClick(table, Qt::Key_Down, Qt::ControlModifier); });
    std::printf("\nCtrl+End went to %s%d\n", qPrintable(wifv::columnLetters(std::uint32_t(end.column()))),
                end.row() + 1);
    const int rows = table->model()->rowCount();
    const int visible = table->rowAt(grid->height() - 1) - table->rowAt(0) + 1;
    std::printf("\ngrid rows %d, rows visible %d\n", rows, visible);
    std::printf("memory with the workbook on screen: %.1f MiB resident, %.1f MiB peak\n", statusMiB("VmRSS:"),
                statusMiB("VmHWM:"));
    if (const int find = optionAt(argc, argv, "--find")) {
        std::printf("\n| find step | ms |\n|---|---|\n");
        if (const int failed = timeFind(window->dxSpreadSheet1, QString::fromLocal8Bit(argv[find + 1])))
            return failed;
    }
    if (const int figures = optionAt(argc, argv, "--figures")) {
        std::printf("\n| figures step | ms |\n|---|---|\n");
        return timeFigures(window->dxSpreadSheet1, QString::fromLocal8Bit(argv[figures + 1]));
    }
    return 0;
}
