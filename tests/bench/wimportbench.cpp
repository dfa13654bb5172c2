// Load benchmark of the workbook reader.
//
//   wimport-bench FILE [--runs N] [--tsv] [--pg HOST PORT]
//                                   the table: floor, load, reading + JSON
//                                   and, with --pg, Importa against that
//                                   server; --tsv prints one line of figures
//                                   instead: cells, the three medians (s),
//                                   the three peaks (MiB), the document's
//                                   bytes, the reading's peak above the
//                                   loaded workbook (MiB), then Importa's
//                                   median (s), peak and peak above the
//                                   workbook (MiB), or three zeros
//   wimport-bench --load FILE       loads once and exits (to time the whole
//                                   process beside other readers)
//   wimport-bench --floor FILE      runs the floor once and exits (to profile)
//   wimport-bench --generate LINES OUT.xlsx [--inline] [--frozen] [--color-scale]
//                                   writes an invoice workbook of LINES lines,
//                                   texts as shared strings or inline, with
//                                   the header rows and the first column
//                                   frozen or without frozen panes, and
//                                   with --color-scale a colour scale
//                                   over the prices
//   wimport-bench --generate LINES OUT.xlsx --formulas | --values
//                                   an invoice whose prices are quantity
//                                   times unit price: formulas with their
//                                   results and a SUM total, or the numbers
//   wimport-bench --recalc FORMULAS.xlsx VALUES.xlsx [--runs N] [--edits N] [--tsv]
//                                   the load of the two beside each other,
//                                   then edits of one unit price each with
//                                   the recalculation: the first (what the
//                                   formulas read is learnt then) and the
//                                   following ones; --tsv prints formulas,
//                                   the two loads' medians (s), the first
//                                   edit, the median and the worst of the
//                                   following ones (s) and the cells an
//                                   edit wrote
//
// The floor is what any reader on libzip and expat must spend: the file read
// whole, every part inflated and every XML part tokenized by expat, set up as
// the reader sets it up (no namespace processing, bytes inflated into expat's
// own buffer), with handlers that do nothing. Load is the file read
// whole, the workbook read and the view's model built over it. Reading + JSON
// is the document's UTF-8 text written from the loaded workbook. Importa is
// what the button does: the document, then the stored function's call with
// it, against a server (database postgres, role tavo, the password in
// WIFV_DB_PASSWORD) whose function only takes the text's length. Peak memory
// is the process's resident high-water mark, reset before each phase; "above
// the workbook" is that peak less what the process held with the workbook
// loaded.
#include "errors.h"
#include "invoice.h"
#include "invoiceworkbook.h"
#include "pgconnection.h"
#include "pgquery.h"
#include "procstatus.h"
#include "recalcbench.h"
#include "regional.h"
#include "submission.h"
#include "workbookmodel.h"
#include "xlsxreader.h"

#include <QCoreApplication>
#include <QFile>

#include <expat.h>
#include <malloc.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using wifv::bench::statusKiB;

namespace {

using Clock = std::chrono::steady_clock;

QByteArray readFile(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        throw wifv::Error(QStringLiteral("cannot read %1").arg(file.fileName()));
    return file.readAll();
}

// --- the floor -------------------------------------------------------------

void noStart(void *, const XML_Char *, const XML_Char **)
{}
void noEnd(void *, const XML_Char *)
{}
void noText(void *, const XML_Char *, int)
{}

size_t floorPass(const char *path)
{
    const QByteArray bytes = readFile(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip)
        throw wifv::Error(QStringLiteral("not a zip package"));
    size_t inflated = 0;
    static char buffer[1 << 16];
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(zip, zip_uint64_t(i), 0);
        const size_t len = std::strlen(name);
        const bool xml = (len > 4 && std::strcmp(name + len - 4, ".xml") == 0) ||
                         (len > 5 && std::strcmp(name + len - 5, ".rels") == 0);
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file)
            continue;
        XML_Parser parser = xml ? XML_ParserCreate(nullptr) : nullptr;
        if (parser) {
            XML_SetElementHandler(parser, noStart, noEnd);
            XML_SetCharacterDataHandler(parser, noText);
        }
        // Inflated straight into expat's buffer, the cheapest way to feed it.
        for (;;) {
            void *into = parser ? XML_GetBuffer(parser, sizeof buffer) : buffer;
            const zip_int64_t n = zip_fread(file, into, sizeof buffer);
            if (n < 0)
                break;
            inflated += size_t(n);
            if (parser)
                XML_ParseBuffer(parser, int(n), n == 0);
            if (n == 0)
                break;
        }
        if (parser)
            XML_ParserFree(parser);
        zip_fclose(file);
    }
    zip_discard(zip);
    return inflated;
}

// --- load and reading --------------------------------------------------------

size_t loadPass(const char *path, wifv::WorkbookModel &model)
{
    model.setWorkbook(wifv::readXlsx(readFile(path)));
    return size_t(model.rowCount());
}

size_t readPass(const wifv::WorkbookModel &model, const wifv::RegionalSettings &regional)
{
    return size_t(wifv::invoiceDocument(model.workbook(), regional).size());
}

// --- Importa against a server ---------------------------------------------------

// The company connection and the stored function's call, as the import
// window has them; the function takes the document and returns its length.
struct Submission {
    wifv::PgConnection connection{QStringLiteral("conTavo")};
    std::unique_ptr<wifv::PgQuery> call;

    Submission(const QString &host, int port)
    {
        connection.setServer(host);
        connection.setPort(port);
        connection.setDatabase(QStringLiteral("postgres"));
        connection.setUsername(QStringLiteral("tavo"));
        connection.setPassword(qEnvironmentVariable("WIFV_DB_PASSWORD"));
        connection.setSslMode(wifv::SslMode::Prefer);
        connection.execute(QStringLiteral("create or replace function o_import_factfi_vintra(pemitent text, pjson "
                                          "text) returns integer language sql as $$ select length(pjson) $$"),
                           {});
        call = wifv::makeImportCall(connection);
    }
    void reconnect()
    {
        connection.close();
        connection.execute(QStringLiteral("select 1"), {});
    }
};

void importaPass(const wifv::WorkbookModel &model, Submission &submission)
{
    const QByteArray document = wifv::invoiceDocument(model.workbook(), model.regionalSettings());
    const QString log = wifv::submitInvoice(*submission.call, QStringLiteral("bench"), document);
    if (log != u"Factura s-a importat")
        throw wifv::Error(log);
}

// --- measuring ------------------------------------------------------------------

// Hands freed heap memory back to the system, then lowers the high-water
// mark to what is resident now (Linux 4.0 and later), so each stage's peak is
// its own.
void resetPeak()
{
#ifdef __linux__
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
#endif
}

struct Figures {
    std::vector<double> seconds;
    double peakMiB = 0;
    double aboveMiB = 0; // the peak less what the process held before the pass
    double median() const
    {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double spread() const
    {
        if (seconds.empty())
            return 0;
        const auto [lo, hi] = std::minmax_element(seconds.begin(), seconds.end());
        return *hi - *lo;
    }
};

// Times one pass and records the peak memory it reached.
void measureOnce(Figures &f, const std::function<void()> &pass)
{
    resetPeak();
    const double before = double(statusKiB("VmRSS:")) / 1024.0;
    const auto start = Clock::now();
    pass();
    f.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    const double peak = double(statusKiB("VmHWM:")) / 1024.0;
    f.peakMiB = std::max(f.peakMiB, peak);
    f.aboveMiB = std::max(f.aboveMiB, peak - before);
}

// --- generating --------------------------------------------------------------------

// An invoice workbook of `lines` made-up lines in the supplier's layout;
// `frozen` keeps the rows down to the lines heading and the reservation
// column in sight, as some suppliers' files do; `colorScale` shades the
// prices with a three-colour scale, for timing the view's conditional formats.
void generate(long lines, const char *out, bool inlineStrings, bool frozen, bool colorScale)
{
    static const char *first[] = {"Ioana",    "Mihai",  "Ana",   "Radu", "Elena", "Andrei", "Maria",  "George",
                                  "Cristina", "Ștefan", "Irina", "Dan",  "Oana",  "Vlad",   "Bianca", "Tudor"};
    static const char *last[] = {"Ștefănescu", "Țăranu",   "Pop",   "Ionescu", "Dumitrașcu", "Vlad", "Șerban",
                                 "Enache",     "Munteanu", "Lungu", "Bălan",   "Preda",      "Stan", "Marin"};
    static const char *tours[] = {"Istanbul / Cappadocia",
                                  "Antalya - Side",
                                  "Istanbul / Bursa",
                                  "Izmir & Efes",
                                  "Bodrum",
                                  "Cappadocia (balon)",
                                  "Pamukkale",
                                  "Antalya - Kemer",
                                  "Trabzon",
                                  "Istanbul 3 nopți",
                                  "Marmaris"};
    wifv::samples::InvoiceWorkbook invoice;
    invoice.priceFormat = "#,##0.00";
    invoice.inlineStrings = inlineStrings;
    invoice.header = {"VKN: 4417209583", "VKN: RO12345678", "VNT-2026-1211", {2026, 12, 11}};
    invoice.lineCount = lines;
    invoice.line = [](long i) {
        char reservation[32];
        std::snprintf(reservation, sizeof reservation, "R-%07ld", i + 1);
        wifv::samples::InvoiceLine line;
        line.reservation = reservation;
        line.client = std::string(first[i % 16]) + ' ' + last[(i / 16) % 14];
        line.tour = tours[i % 11];
        line.tourDate = {2026, int(1 + i % 12), int(1 + i % 28)};
        line.price = double((i * 7919) % 200000) / 100.0 + 10;
        return line;
    };
    invoice.total = wifv::samples::TotalRow::Marker;
    invoice.priceColorScale = colorScale;
    if (frozen) {
        invoice.frozenRows = 25;
        invoice.frozenColumns = 1;
    }
    wifv::samples::writeInvoiceWorkbook(out, invoice);
}

int usage()
{
    std::fprintf(stderr, "usage: wimport-bench FILE [--runs N] [--tsv] [--pg HOST PORT]\n"
                         "       wimport-bench --load FILE\n"
                         "       wimport-bench --floor FILE\n"
                         "       wimport-bench --generate LINES OUT.xlsx [--inline] [--frozen] [--color-scale]\n"
                         "       wimport-bench --generate LINES OUT.xlsx --formulas | --values\n"
                         "       wimport-bench --recalc FORMULAS.xlsx VALUES.xlsx [--runs N] [--edits N] [--tsv]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() >= 3 && args[1] == u"--generate") {
            bool ok = false;
            const long lines = args[2].toLong(&ok);
            if (!ok || lines < 0 || lines > 1048000 || args.size() < 4)
                return usage();
            const QByteArray out = args[3].toLocal8Bit();
            try {
                const bool formulas = args.contains(QStringLiteral("--formulas"));
                if (formulas || args.contains(QStringLiteral("--values")))
                    wifv::bench::generateCalculatedInvoice(lines, out.constData(), formulas);
                else
                    generate(lines, out.constData(), args.contains(QStringLiteral("--inline")),
                             args.contains(QStringLiteral("--frozen")), args.contains(QStringLiteral("--color-scale")));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            return 0;
        }
        if (args.size() == 3 && args[1] == u"--load") {
            const QByteArray path = args[2].toLocal8Bit();
            wifv::WorkbookModel model;
            loadPass(path.constData(), model);
            return 0;
        }
        if (args.size() >= 4 && args[1] == u"--recalc") {
            const int status = wifv::bench::recalcBench(args);
            return status == 2 ? usage() : status;
        }
        if (args.size() == 3 && args[1] == u"--floor") {
            floorPass(args[2].toLocal8Bit().constData());
            return 0;
        }
        if (args.size() < 2 || args[1].startsWith(u'-'))
            return usage();
        int runs = 9;
        if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size())
            runs = std::max(1, args[at + 1].toInt());
        const QByteArray path = args[1].toLocal8Bit();
        std::unique_ptr<Submission> submission;
        if (const qsizetype at = args.indexOf(QStringLiteral("--pg")); at > 0 && at + 2 < args.size())
            submission = std::make_unique<Submission>(args[at + 1], args[at + 2].toInt());

        const long baseKiB = statusKiB("VmRSS:");
        wifv::WorkbookModel model;
        // The text rules are fixed, so runs on different machines compare.
        model.setRegionalSettings({});
        size_t inflated = 0, cells = 0, documentBytes = 0;
        long loadedKiB = 0;
        bool invoice = true;
        Figures floor, load, read, importa;
        // The stages take turns, so a change in the machine's load touches
        // them all alike.
        for (int run = 0; run < runs; ++run) {
            model.clear();
            measureOnce(floor, [&] { inflated = floorPass(path.constData()); });
            measureOnce(load, [&] {
                loadPass(path.constData(), model);
                cells = 0;
                for (const wifv::Sheet &s : model.workbook().sheets)
                    cells += s.cellCount();
            });
            loadedKiB = statusKiB("VmRSS:");
            if (!invoice)
                continue;
            try {
                measureOnce(read, [&] { documentBytes = readPass(model, model.regionalSettings()); });
            } catch (const wifv::Error &e) {
                invoice = false;
                std::fprintf(stderr, "reading: %s\n", qPrintable(e.message()));
            }
            if (!submission || !invoice)
                continue;
            try {
                measureOnce(importa, [&] { importaPass(model, *submission); });
                // Each run starts from a fresh connection, its buffers not
                // yet grown by a document.
                submission->reconnect();
            } catch (const wifv::Error &e) {
                submission.reset();
                importa = {};
                std::fprintf(stderr, "Importa: %s\n", qPrintable(e.message()));
            }
        }
        const bool imported = submission && !importa.seconds.empty();

        if (args.contains(QStringLiteral("--tsv"))) {
            std::printf("%zu\t%.4f\t%.4f\t%.4f\t%.1f\t%.1f\t%.1f\t%zu\t%.1f\t%.4f\t%.1f\t%.1f\n", cells, floor.median(),
                        load.median(), invoice ? read.median() : 0.0, floor.peakMiB, load.peakMiB,
                        invoice ? read.peakMiB : 0.0, documentBytes, invoice ? read.aboveMiB : 0.0,
                        imported ? importa.median() : 0.0, imported ? importa.peakMiB : 0.0,
                        imported ? importa.aboveMiB : 0.0);
            return 0;
        }
        std::printf("workbook   %s\n", path.constData());
        std::printf(
            "inflated   %.1f MB of parts, %zu cells; process at start %.1f MiB, with the workbook held %.1f MiB\n",
            double(inflated) / 1e6, cells, double(baseKiB) / 1024, double(loadedKiB) / 1024);
        std::printf("runs       %d (median, max - min)\n\n", runs);
        std::printf("| stage | median | spread | ratio to floor | peak memory | above the workbook |\n"
                    "|---|---|---|---|---|---|\n");
        const auto row = [&](const char *name, const Figures &f, bool afterLoad) {
            std::printf("| %s | %.3f s | %.3f s | %.2f | %.1f MiB |", name, f.median(), f.spread(),
                        f.median() / floor.median(), f.peakMiB);
            if (afterLoad)
                std::printf(" %.1f MiB |\n", f.aboveMiB);
            else
                std::printf(" |\n");
        };
        row("floor (read, inflate, tokenize)", floor, false);
        row("load (read, parse, model)", load, false);
        if (invoice)
            row("reading + JSON", read, true);
        if (imported)
            row("Importa (reading, JSON, the call)", importa, true);
        if (invoice) {
            const double documentMiB = double(documentBytes) / (1024 * 1024);
            std::printf("\ndocument   %zu bytes of UTF-8 (%.1f MiB); reading + JSON takes %.2f x the load's time and "
                        "%.2f x the document above the workbook\n",
                        documentBytes, documentMiB, read.median() / load.median(), read.aboveMiB / documentMiB);
        }
        return 0;
    } catch (const wifv::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
