/*
 * Drives the import window end to end against live PostgreSQL servers. Each test points the
 * window's connection at a database that has its own o_import_factfi_vintra function, loads a
 * workbook and clicks ButtonImporta. It then checks the log memo, the message-box texts caught by
 * the seam, and the rows the function wrote. initTestCase creates the databases and the fixture
 * workbook once, and cleanupTestCase drops them. init builds a fresh TdmCon and window for every
 * test, and cleanup tears them down in reverse order. A small TCP forwarder and a bare listening
 * socket stand for a server that stops and for one that never answers.
 */
#include "apptitle.h"
#include "celleditor.h"
#include "dmcon.h"
#include "errordisplay.h"
#include "invoicefixture.h"
#include "invoiceoracle.h"
#include "spreadsheetview.h"
#include "testservers.h"
#include "tfimportfactvintra.h"
#include "xlsxfixtures.h"
#include "xlsxreader.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace wifv;
using namespace wifv::test;

namespace {
// Must match the settings given to the oracle, so the JSON the window sends can be compared with
// oracleJson.
const RegionalSettings kRegional{u',', QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};

// The few socket calls the forwarder makes, over Windows sockets or POSIX.
#ifdef _WIN32
using Socket = SOCKET;
using PollFd = WSAPOLLFD;
using AddressSize = int;
// The value socket calls return on failure on this platform.
constexpr Socket kNoSocket = INVALID_SOCKET;
// The poll event used for "data or a connection is waiting".
constexpr short kReadable = POLLRDNORM;
// Returns the number of ready sockets, 0 on time-out, or a negative value on error.
int pollSockets(std::vector<PollFd> &fds, int ms)
{
    return WSAPoll(fds.data(), ULONG(fds.size()), ms);
}
void closeSocket(Socket s)
{
    ::closesocket(s);
}

// Windows sockets for the whole run of the test program.
struct WinsockSession {
    // Requests Windows sockets version 2.2; failing that, no socket call in the program can work.
    WinsockSession()
    {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("cannot start Windows sockets");
    }
    ~WinsockSession() { WSACleanup(); }
    WinsockSession(const WinsockSession &) = delete;
    WinsockSession &operator=(const WinsockSession &) = delete;
};
// A namespace-scope object, so WSAStartup runs before main and before any socket is made; a throw
// here ends the program during static initialisation.
const WinsockSession winsockSession;
#else
using Socket = int;
using PollFd = pollfd;
using AddressSize = socklen_t;
constexpr Socket kNoSocket = -1;
constexpr short kReadable = POLLIN;
int pollSockets(std::vector<PollFd> &fds, int ms)
{
    return ::poll(fds.data(), fds.size(), ms);
}
void closeSocket(Socket s)
{
    ::close(s);
}
#endif

// A loopback listening socket on a free port.
Socket listenOnLoopback(int &port)
{
    // The address is zeroed, so binding with port 0 lets the kernel choose a free port;
    // getsockname then reads the chosen port back into the same address.
    const Socket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    AddressSize size = sizeof address;
    // The || chain stops at the first failing step, so bind is never tried on an invalid socket.
    if (fd == kNoSocket || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on loopback");
    // sin_port is in network byte order; ntohs gives the number callers pass to setPort.
    port = ntohs(address.sin_port);
    return fd;
}

// Passes TCP connections on to the database server until stopped; after
// that its port refuses connections, as a stopped server's does.
class Forwarder {
public:
    // The listener is opened before the thread starts, so run always sees a valid m_listener and
    // port() is set before anyone asks for it.
    explicit Forwarder(int targetPort) : m_target(targetPort)
    {
        m_listener = listenOnLoopback(m_port);
        // The thread holds this, which is why copying is deleted and the destructor joins.
        m_thread = std::thread([this] { run(); });
    }
    ~Forwarder() { stop(); }
    Forwarder(const Forwarder &) = delete;
    Forwarder &operator=(const Forwarder &) = delete;
    int port() const { return m_port; }
    // run sees the flag within one 50 ms poll. After the join the listener is closed, and repeated
    // calls are harmless because the thread is no longer joinable.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Single-threaded relay: one poll over the listener and both ends of every link, then one
    // recv/send per ready socket.
    void run()
    {
        // Each entry is an accepted client socket paired with the socket connected to the target;
        // {kNoSocket, kNoSocket} marks a link closed during the current pass.
        std::vector<std::pair<Socket, Socket>> links; // client, server
        while (!m_stop) {
            // Rebuilt every pass: index 0 is the listener, then link k takes indexes 2k+1 (client)
            // and 2k+2 (server).
            std::vector<PollFd> fds{{m_listener, kReadable, 0}};
            for (auto [a, b] : links) {
                fds.push_back({a, kReadable, 0});
                fds.push_back({b, kReadable, 0});
            }
            // A time-out or a poll error just goes round again, so m_stop is checked at least
            // every 50 ms.
            if (pollSockets(fds, 50) <= 0)
                continue;
            if (fds[0].revents & kReadable) {
                // The forwarder connects to the target only after accepting, and blocks while
                // doing so; when that connection fails, the client is dropped at once.
                const Socket client = ::accept(m_listener, nullptr, nullptr);
                const Socket server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(std::uint16_t(m_target));
                if (::connect(server, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
                    links.push_back({client, server});
                } else {
                    closeSocket(client);
                    closeSocket(server);
                }
            }
            // Hang-up and error events are handled like readable data: recv then returns 0 or less
            // and the link is closed.
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (kReadable | POLLHUP | POLLERR)))
                    continue;
                // Maps a poll index back to its link, for example index 3 or 4 gives link 1.
                auto &link = links[(i - 1) / 2];
                // When one end hit end of file earlier in this pass, both sockets were closed, so
                // the other end's entry is skipped rather than read from a closed socket.
                if (link.first == kNoSocket)
                    continue; // closed a moment ago, from its other end
                const Socket from = fds[i].fd, to = from == link.first ? link.second : link.first;
                char buffer[16384];
                const int n = int(::recv(from, buffer, sizeof buffer, 0));
                // End of file, a recv error or a short send closes both ends, so each side sees
                // the other disconnect.
                if (n <= 0 || int(::send(to, buffer, n, 0)) != n) {
                    closeSocket(link.first);
                    closeSocket(link.second);
                    link = {kNoSocket, kNoSocket};
                }
            }
            // Closed links are removed only after the pass, so the index arithmetic above stays
            // valid during it.
            std::erase_if(links, [](const auto &l) { return l.first == kNoSocket; });
        }
        // Once stopped, every open link and the listener are closed, so the port refuses new
        // connections.
        for (auto [a, b] : links) {
            closeSocket(a);
            closeSocket(b);
        }
        closeSocket(m_listener);
    }

    // m_target is the port connections are passed to; m_port is the forwarder's own loopback port.
    int m_target, m_port = 0;
    Socket m_listener = kNoSocket;
    // Atomic because stop writes it on the test thread while run reads it on the forwarder thread.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// QVERIFY inside this helper returns only from the helper; the failure is recorded, but the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestSubmission : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void documentReachesTheFunction();
    void functionErrorIsLogged();
    void unreachableServerIsLogged();
    void failedCheckLogsNothing();
    void quotedMixedCaseNameIsNotFound();
    void openCellEditIsSent();
    void sampleFunctionStoresAndRefusesDuplicates();
    void cellTextsReachTheServerAsData();
    void serverStoppedBetweenLoginAndImporta();
    void backendTerminatedWhileTheFunctionRuns();
    void listenerThatNeverAnswersTimesOut();
    void millionRowsWithoutTheMarker();
#ifdef _WIN32
    void importaOverTls();
#endif

private:
    void point(const QString &database);
    // Memo1 is the window's log; empty lines are dropped, so each entry is one logged message.
    QStringList logLines() const
    {
        return m_window->Memo1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
    // Clicks ButtonImporta; the assertions that follow all run after the click has been handled.
    void press()
    {
        QTest::mouseClick(m_window->ButtonImporta, Qt::LeftButton);
    }

    Server m_server;
    QString m_recordDb, m_raiseDb, m_quotedDb, m_sleepDb;
    QTemporaryDir m_dir;
    QString m_workbookPath;
    std::unique_ptr<TdmCon> m_dm;
    std::unique_ptr<TfImportFactVintra> m_window;
    // Texts the window would have shown in message boxes, collected through the seam set in init.
    QStringList m_shown;
};

// Creates four databases, each with a different o_import_factfi_vintra, and writes the fixture
// workbook every test loads by default.
void TestSubmission::initTestCase()
{
    setApplicationTitle(QStringLiteral("wimportfactvintra"));
    m_server = plainServer();
    m_recordDb = uniqueName("submit_record");
    m_raiseDb = uniqueName("submit_raise");
    m_quotedDb = uniqueName("submit_quoted");
    m_sleepDb = uniqueName("submit_sleep");
    for (const QString &db : {m_recordDb, m_raiseDb, m_quotedDb, m_sleepDb})
        recreateDatabase(m_server, db);
    // Writes a row, then works for a minute: long enough to be cut off.
    adminExec(m_server, m_sleepDb,
              "create table received (n serial, doc text);"
              "create function o_import_factfi_vintra(pemitent text, pjson text) returns integer language plpgsql"
              " as $$ begin insert into received (doc) values (pjson); perform pg_sleep(60); return 1; end $$;");
    // Stores both arguments, so tests can check the operator name and the exact JSON the window
    // sent.
    adminExec(m_server, m_recordDb,
              "create table received (n serial, emitent text, doc text);"
              "create function o_import_factfi_vintra(pemitent text, pjson text) returns integer language plpgsql"
              " as $$ begin insert into received (emitent, doc) values (pemitent, pjson); return 1; end $$;");
    // Always raises; the message takes nrFact from the JSON. functionErrorIsLogged expects only
    // the message text to be logged, without the detail and hint.
    adminExec(m_server, m_raiseDb,
              "create function o_import_factfi_vintra(pemitent text, pjson text) returns integer language plpgsql"
              " as $$ begin raise exception 'Factura % exista deja', pjson::json->>'nrFact'"
              " using detail = 'detaliu', hint = 'sugestie'; end $$;");
    // A quoted mixed-case name is a different identifier from the lower-case one the window calls,
    // so the call is not resolved.
    adminExec(m_server, m_quotedDb,
              "create function \"o_import_factFI_Vintra\"(pemitent text, pjson text) returns integer"
              " language sql as $$ select 1 $$;");
    QVERIFY(m_dir.isValid());
    // Shared by all tests through init; tests needing other cells write their own files in m_dir.
    m_workbookPath = m_dir.filePath("factura.xlsx");
    QFile f(m_workbookPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(invoiceWorkbook(validInvoice()));
}

void TestSubmission::cleanupTestCase()
{
    // "with (force)" ends sessions still attached, so a test that left a connection open cannot
    // block the drop.
    for (const QString &db : {m_recordDb, m_raiseDb, m_quotedDb, m_sleepDb})
        adminExec(m_server, "postgres", QStringLiteral("drop database if exists \"%1\" with (force)").arg(db));
}

void TestSubmission::init()
{
    // The global dmCon is set before the window is built, and cleared in cleanup before its object
    // is destroyed.
    m_dm = std::make_unique<TdmCon>();
    dmCon = m_dm.get();
    // A non-ASCII operator name checks that pemitent arrives with its diacritics intact.
    dmCon->glUser = QStringLiteral("ana Ștefan");
    m_window = std::make_unique<TfImportFactVintra>(nullptr);
    // The view reads cells with the same settings the oracle uses.
    m_window->dxSpreadSheet1->model().setRegionalSettings(kRegional);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->LoadWorkbook(m_workbookPath);
    m_shown.clear();
    // Replaces message boxes, so validation failures are recorded and no modal dialog blocks the
    // test.
    setMessageBoxSeam([this](QWidget *, const QString &, const QString &text) { m_shown << text; });
    // Empties the shared record table, so each test counts only its own rows.
    adminExec(m_server, m_recordDb, "delete from received");
}

// The seam is cleared first because its lambda holds this; the window goes before the TdmCon it
// uses.
void TestSubmission::cleanup()
{
    setMessageBoxSeam({});
    m_window.reset();
    dmCon = nullptr;
    m_dm.reset();
}

// Every test that calls this connects to the plain server with TLS preferred, not required.
void TestSubmission::point(const QString &database)
{
    dmCon->conTavo.setServer(m_server.host);
    dmCon->conTavo.setPort(m_server.port);
    dmCon->conTavo.setDatabase(database);
    dmCon->conTavo.setSslMode(SslMode::Prefer);
}

void TestSubmission::documentReachesTheFunction()
{
    point(m_recordDb);
    // Two presses must each call the function once; nothing stops a repeat at this level.
    press();
    press();
    QCOMPARE(logLines(), (QStringList{"Factura s-a importat", "Factura s-a importat"}));
    QCOMPARE(m_shown, QStringList());
    // The connection is not left open after an import.
    QVERIFY(!dmCon->conTavo.connected());
    const QString expected = oracleJson(oracleInvoice(readXlsx(invoiceWorkbook(validInvoice())), kRegional));
    // Makes sure the compared JSON holds non-ASCII text, so an encoding fault would show in the
    // comparison.
    QVERIFY(expected.contains(u"Ștefănescu"));
    // The serial column n keeps the rows in call order.
    QCOMPARE(adminQuery(m_server, m_recordDb, "select emitent from received order by n"),
             (QStringList{"ana Ștefan", "ana Ștefan"}));
    QCOMPARE(adminQuery(m_server, m_recordDb, "select doc from received order by n"),
             (QStringList{expected, expected}));
}

void TestSubmission::functionErrorIsLogged()
{
    point(m_raiseDb);
    press();
    // A server error is logged with the "Eroare = " prefix and no message box.
    QCOMPARE(logLines(), QStringList{"Eroare = Factura VNT-2025-0042 exista deja"});
    QCOMPARE(m_shown, QStringList());
}

void TestSubmission::unreachableServerIsLogged()
{
    point(m_recordDb);
    // Nothing listens on port 1 on the server host, so the connect fails at once; only the start
    // of the message is compared.
    dmCon->conTavo.setPort(1);
    press();
    QCOMPARE(logLines().size(), 1);
    QVERIFY2(logLines().front().startsWith(
                 QStringLiteral("Eroare = Cannot connect to host \"%1\", port 1").arg(m_server.host)),
             qPrintable(logLines().front()));
    QCOMPARE(m_shown, QStringList());
    // The window stays usable: with the right port the same workbook goes in.
    dmCon->conTavo.setPort(m_server.port);
    press();
    QCOMPARE(logLines().last(), QString("Factura s-a importat"));
}

void TestSubmission::failedCheckLogsNothing()
{
    point(m_recordDb);
    InvoiceCells cells = validInvoice();
    // Without the invoice number in B22 the window's check fails before any connection is made.
    cells.remove("B22");
    QFile f(m_dir.filePath("fara_numar.xlsx"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(invoiceWorkbook(cells));
    f.close();
    m_window->LoadWorkbook(f.fileName());
    press();
    QCOMPARE(m_shown, QStringList{"Numarul facturii nu este completat."});
    QVERIFY(m_window->Memo1->toPlainText().isEmpty());
    QCOMPARE(adminQuery(m_server, m_recordDb, "select count(*) from received"), QStringList{"0"});

    // A cleared view fails at the fiscal code, shown with its full stop.
    m_shown.clear();
    // After Clear the view has no sheet, so the first check, the fiscal code, fails.
    QTest::mouseClick(m_window->ButtonClear, Qt::LeftButton);
    press();
    QCOMPARE(m_shown, QStringList{"factura nu contine codul fiscal \"Vintra\"=4417209583."});
}

void TestSubmission::quotedMixedCaseNameIsNotFound()
{
    point(m_quotedDb);
    press();
    // The arguments are sent untyped, so the server reports them as unknown when it looks up the
    // unquoted name.
    QCOMPARE(logLines(), QStringList{"Eroare = function o_import_factfi_vintra(unknown, unknown) does not exist"});
}

void TestSubmission::openCellEditIsSent()
{
    point(m_recordDb);
    QTableView *table = m_window->dxSpreadSheet1->table();
    // Row 21, column 1 is B22 in 0-based view coordinates.
    QLineEdit *editor = openCellEditor(table, 21, 1); // B22
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "F-9");
    // The new number reaching the server shows that the text still in the editor is taken before
    // the cells are read.
    press(); // the editor is still open
    QCOMPARE(logLines(), QStringList{"Factura s-a importat"});
    QCOMPARE(adminQuery(m_server, m_recordDb, "select doc::json->>'nrFact' from received"), QStringList{"F-9"});
}

void TestSubmission::sampleFunctionStoresAndRefusesDuplicates()
{
    const QString db = uniqueName("submit_sample");
    recreateDatabase(m_server, db);
    // Runs the repository's import function, which stores the invoice and rejects a second one
    // with the same number.
    runSqlFile(m_server, db, "db/import-function.sql");
    point(db);
    press();
    press();
    QCOMPARE(logLines(), (QStringList{"Factura s-a importat", "Eroare = Factura VNT-2025-0042 a fost deja importata"}));
    QCOMPARE(adminQuery(m_server, db,
                        "select operator || '|' || nr_fact || '|' || data_fact || '|' || cui_eu from factura_vintra"),
             QStringList{"ana Ștefan|VNT-2025-0042|28.07.2025|RO1234567"});
    QCOMPARE(
        adminQuery(m_server, db, "select client || '|' || tour || '|' || pret from factura_vintra_poz order by nr"),
        (QStringList{"Ioana Ștefănescu|Istanbul / Cappadocia|1234,5", "Mihai \"Mișu\" Pop|Antalya|99"}));
    // No force is needed: the window has already closed its connection.
    adminExec(m_server, "postgres", QStringLiteral("drop database \"%1\"").arg(db));
}

void TestSubmission::cellTextsReachTheServerAsData()
{
    point(m_recordDb);
    InvoiceCells cells = validInvoice();
    // SQL-like text in three cells must arrive as plain data: the stored JSON equals the oracle's,
    // and the table is untouched.
    cells["B22"] = QStringLiteral("F'1'); delete from received; --");
    cells["B26"] = QStringLiteral("$$; drop table received; $$ \\ :pjson ? $1");
    cells["C27"] = QStringLiteral("' or '1'='1");
    const QString path = m_dir.filePath("sql.xlsx");
    writeFile(path, invoiceWorkbook(cells));
    m_window->LoadWorkbook(path);
    press();
    QCOMPARE(logLines(), QStringList{"Factura s-a importat"});
    const QString expected = oracleJson(oracleInvoice(readXlsx(invoiceWorkbook(cells)), kRegional));
    QCOMPARE(adminQuery(m_server, m_recordDb, "select doc from received"), QStringList{expected});
    QCOMPARE(adminQuery(m_server, m_recordDb, "select doc::json->>'nrFact' from received"),
             QStringList{"F'1'); delete from received; --"});
}

void TestSubmission::serverStoppedBetweenLoginAndImporta()
{
    point(m_recordDb);
    // All traffic goes through the forwarder, so stopping it cuts the server off without touching
    // the real one.
    Forwarder server(m_server.port);
    dmCon->conTavo.setPort(server.port());
    press();
    QCOMPARE(logLines(), QStringList{"Factura s-a importat"});
    // Stopping closes the forwarder's port, so the next press cannot connect.
    server.stop(); // the company server goes away after the operator logged in
    press();
    QCOMPARE(logLines().size(), 2);
    const QString expected =
        QStringLiteral("Eroare = Cannot connect to host \"%1\", port %2").arg(m_server.host).arg(server.port());
    QVERIFY2(logLines().last().startsWith(expected), qPrintable(logLines().last()));
    QCOMPARE(m_shown, QStringList());
    // Only the first press wrote a row.
    QCOMPARE(adminQuery(m_server, m_recordDb, "select count(*) from received"), QStringList{"1"});
    // Back on a live server, the same press goes through.
    dmCon->conTavo.setPort(m_server.port);
    press();
    QCOMPARE(logLines().last(), QString("Factura s-a importat"));
}

void TestSubmission::backendTerminatedWhileTheFunctionRuns()
{
    point(m_sleepDb);
    // The sleep database keeps its rows between tests, so it is emptied here.
    adminExec(m_server, m_sleepDb, "delete from received");
    // From a second session, one statement that waits in the server until the
    // function's backend sleeps inside the function (its row written), then
    // ends that backend; it gives up after 30 seconds.
    const QString terminate =
        QStringLiteral("do $$ declare target int; begin"
                       " for attempt in 1..3000 loop"
                       "  perform pg_stat_clear_snapshot();"
                       "  select pid into target from pg_stat_activity where datname = '%1' and state = 'active'"
                       "   and wait_event = 'PgSleep' and query ilike '%o_import_factfi_vintra%'"
                       "   and pid <> pg_backend_pid();"
                       "  if found then"
                       "   if not pg_terminate_backend(target) then raise exception 'not terminated'; end if;"
                       "   return;"
                       "  end if;"
                       "  perform pg_sleep(0.01);"
                       " end loop;"
                       " raise exception 'the function never reached its sleep';"
                       " end $$")
            .arg(m_sleepDb);
    // Stays non-empty unless the terminate statement finishes without an exception.
    QString killerFailure = QStringLiteral("not run");
    // Runs on its own thread because press blocks the test thread until the function returns or
    // its backend ends.
    std::thread killer([&] {
        try {
            adminExec(m_server, "postgres", terminate);
            killerFailure.clear();
        } catch (const std::exception &e) {
            killerFailure = QString::fromUtf8(e.what());
        }
    });
    // The poll loop allows 3000 × 10 ms, the 30 seconds named above, for the function to reach
    // pg_sleep.
    press();
    // Joined only after press returns, so the killer's result is known before the log is checked.
    killer.join();
    QVERIFY2(killerFailure.isEmpty(), qPrintable(killerFailure));
    QCOMPARE(logLines(), QStringList{"Eroare = terminating connection due to administrator command"});
    QCOMPARE(m_shown, QStringList());
    // The function's row went with its transaction.
    QCOMPARE(adminQuery(m_server, m_sleepDb, "select count(*) from received"), QStringList{"0"});
    QVERIFY(!dmCon->conTavo.connected());
}

void TestSubmission::listenerThatNeverAnswersTimesOut()
{
    // The kernel completes the handshake; nothing ever reads or answers.
    int port = 0;
    // The socket listens but never accepts; the kernel's backlog completes the TCP handshake, so
    // the client waits for a reply that never comes.
    const Socket fd = listenOnLoopback(port);
    point(m_recordDb);
    dmCon->conTavo.setPort(port);
    // A short connect time-out in place of the 15 seconds a connection waits.
    dmCon->conTavo.setConnectTimeout(std::chrono::milliseconds(1000));
    press();
    // Closed only after press returns, so the socket listens for the whole wait.
    closeSocket(fd);
    QCOMPARE(logLines().size(), 1);
    // The message names the time-out set: the wait ended at the deadline,
    // not at an earlier give-up.
    QVERIFY2(logLines().front().startsWith(QStringLiteral("Eroare = ")) && logLines().front().contains(m_server.host) &&
                 logLines().front().contains(QStringLiteral("timed out after 1 seconds")),
             qPrintable(logLines().front()));
    QCOMPARE(m_shown, QStringList());
}

void TestSubmission::millionRowsWithoutTheMarker()
{
    point(m_recordDb);
    const QString path = m_dir.filePath("fara_total.xlsx");
    writeFile(path, buildWorkbook(
                        [](lxw_workbook *wb) {
                            lxw_worksheet *ws = workbook_add_worksheet(wb, "Factura");
                            // Writes the fiscal code, number, date and heading the checks need,
                            // then a million line rows and no "Grand TOTAL" row.
                            worksheet_write_string(ws, 7, 0, "VKN: 4417209583", nullptr);
                            worksheet_write_string(ws, 21, 1, "VNT-1", nullptr);
                            worksheet_write_string(ws, 22, 1, "28.07.2025", nullptr);
                            worksheet_write_string(ws, 24, 0, "Reservation №", nullptr);
                            // 0-based rows 25 to 1000024, so the sheet has 1000025 rows, as
                            // checked after loading.
                            for (lxw_row_t r = 25; r < 25 + 1000000; ++r) {
                                worksheet_write_string(ws, r, 0, "R-1", nullptr);
                                worksheet_write_number(ws, r, 4, 12.5, nullptr);
                            }
                        },
                        true));
    m_window->LoadWorkbook(path);
    QCOMPARE(m_window->dxSpreadSheet1->workbook().sheets[0].rowCount(), 1000025u);
    press();
    // The missing marker is reported after reading all the rows, and nothing is sent.
    QCOMPARE(m_shown, QStringList{"Fisierul nu contine randul \"Grand TOTAL\" in coloana A."});
    QVERIFY(m_window->Memo1->toPlainText().isEmpty());
    QCOMPARE(adminQuery(m_server, m_recordDb, "select count(*) from received"), QStringList{"0"});
}

#ifdef _WIN32
// A company server that offers TLS gets the document over TLS: the Windows
// build's libpq negotiates it with the OpenSSL DLLs beside it.
void TestSubmission::importaOverTls()
{
    // A second server that accepts TLS; the plain server in m_server cannot show that TLS was
    // used.
    const Server tls = tlsServer();
    const QString db = uniqueName("submit_tls");
    recreateDatabase(tls, db);
    // The function records pg_stat_ssl's ssl flag for its own backend, so the stored row shows
    // whether the session used TLS.
    adminExec(tls, db,
              "create table received (emitent text, doc text, tls boolean);"
              "create function o_import_factfi_vintra(pemitent text, pjson text) returns integer language plpgsql"
              " as $$ begin insert into received values (pemitent, pjson,"
              " (select ssl from pg_stat_ssl where pid = pg_backend_pid())); return 1; end $$;");
    dmCon->conTavo.setServer(tls.host);
    dmCon->conTavo.setPort(tls.port);
    dmCon->conTavo.setDatabase(db);
    dmCon->conTavo.setSslMode(SslMode::Prefer);
    press();
    QCOMPARE(logLines(), QStringList{"Factura s-a importat"});
    QCOMPARE(m_shown, QStringList());
    // "true" means that with SslMode::Prefer the connection negotiated TLS.
    QCOMPARE(adminQuery(tls, db, "select emitent || '|' || tls from received"), QStringList{"ana Ștefan|true"});
    adminExec(tls, "postgres", QStringLiteral("drop database if exists \"%1\" with (force)").arg(db));
}
#endif

QTEST_MAIN(TestSubmission)
#include "tst_submission.moc"
