/*
 * Reads the workbook part and the shared strings part by streaming them through XmlParse into two
 * handlers. WorkbookHandler checks the root element's qualified name and namespace before any
 * other event. It then fills a WorkbookPart with the sheets in order, the date system, the first
 * view's active tab, the calculation flag and the defined names. A name's formula is gathered
 * across text events and unescaped at its closing tag. SharedStringsHandler collects each si
 * element's text, leaving out phonetic runs. It adds that text to the book's string pool and files
 * any formatting runs under the index the pool returns.
 */
#include "xlsxworkbookpart.h"

#include "workbook.h"
#include "xlsxrichtext.h"
#include "xlsxvalues.h"
#include "xlsxxml.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace wifv::xlsx {

namespace {

const char kTransitionalNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kStrictNamespace[] = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// The sheet of a defined name whose localSheetId is no index.
constexpr int kNoSheet = std::numeric_limits<int>::max();

// Whether a root element is a workbook: `workbook` in a spreadsheet
// namespace, declared on the element itself.
bool isWorkbookRoot(const XML_Char *name, Attributes attrs)
{
    const std::string_view qualified(name);
    const size_t colon = qualified.find(':');
    // For "x:workbook" the prefix is "x", so the declaration sought is "xmlns:x". An unprefixed
    // root needs a default "xmlns" declaration.
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    if (localName(name) != "workbook")
        return false;
    const std::string declaration = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    // Expat's attributes alternate name and value and end with a null pointer, hence the step of
    // two.
    for (int i = 0; attrs[i]; i += 2)
        if (declaration == attrs[i])
            return std::string_view(attrs[i + 1]) == kTransitionalNamespace ||
                   std::string_view(attrs[i + 1]) == kStrictNamespace;
    return false;
}

class WorkbookHandler {
public:
    WorkbookHandler(WorkbookPart &out, const QString &part) : m_out(out), m_part(part) {}

    void qualifiedStart(const XML_Char *name, Attributes a)
    {
        // Only the first start event is the root. Any later element skips the check.
        if (!m_rootSeen && !isWorkbookRoot(name, a))
            unsupported();
        m_rootSeen = true;
    }
    void start(std::string_view name, Attributes a)
    {
        if (name == "sheet") {
            const char *n = attribute(a, "name");
            // The id is read with its prefix (r:id).
            const char *id = attribute(a, "id", true); // r:id
            const char *state = attribute(a, "state");
            const std::string_view s = state ? state : "";
            // A missing name or id becomes an empty string. Any state other than hidden or
            // veryHidden counts as visible.
            m_out.sheets.push_back({QString::fromUtf8(n ? n : ""), QString::fromUtf8(id ? id : ""),
                                    s == "hidden"       ? SheetState::Hidden
                                    : s == "veryHidden" ? SheetState::VeryHidden
                                                        : SheetState::Visible});
        } else if (name == "workbookPr") {
            const char *d = attribute(a, "date1904");
            m_out.date1904 = d && (std::string_view(d) == "1" || std::string_view(d) == "true");
        } else if (name == "workbookView" && !m_viewSeen) {
            m_viewSeen = true; // the first view decides
            // atoi gives 0 for text that is not a number.
            if (const char *t = attribute(a, "activeTab"))
                m_out.activeTab = std::atoi(t);
        } else if (name == "definedName") {
            startName(a);
        } else if (name == "calcPr") {
            m_out.fullCalcOnLoad = isTrue(attribute(a, "fullCalcOnLoad"));
        }
    }
    void end(std::string_view name)
    {
        if (name == "definedName" && m_inName) {
            m_inName = false;
            // Unescaping waits for the whole formula, since one _xHHHH_ escape may be split across
            // two text events.
            unescape(m_formula);
            m_out.names.back().formula = QString::fromUtf8(m_formula);
        }
    }
    void text(std::string_view text)
    {
        if (!m_inName)
            return;
        // The check comes before the append, so the formula never passes kLongestText. Shifting by
        // 20 expresses the limit in MiB.
        if (m_formula.size() + text.size() > kLongestText)
            tooLarge(QStringLiteral("the defined name %1 holds more than %2 MiB (part %3)")
                         .arg(m_out.names.back().name)
                         .arg(kLongestText >> 20)
                         .arg(m_part));
        m_formula.append(text);
    }

private:
    // A defined name: for the sheet its localSheetId counts to among the
    // <sheet> elements (from 0), or for the whole workbook without one.
    void startName(Attributes a)
    {
        const char *name = attribute(a, "name");
        const char *local = attribute(a, "localSheetId");
        const auto sheet = local ? parseIndex(local) : std::nullopt;
        m_out.names.push_back({QString::fromUtf8(name ? name : ""),
                               !local                       ? -1
                               : sheet && *sheet < kNoSheet ? int(*sheet)
                                                            : kNoSheet,
                               QString()});
        // This drops the previous name's text, so each formula starts empty.
        m_formula.clear();
        m_inName = true;
    }

    WorkbookPart &m_out;
    const QString &m_part;
    bool m_rootSeen = false;
    bool m_viewSeen = false;
    bool m_inName = false;
    std::string m_formula; // the text of the defined name being read
};

class SharedStringsHandler {
public:
    SharedStringsHandler(Workbook &book, const Palette &palette, const QString &part)
        : m_pool(book.strings), m_rich(book.richTexts), m_runs(palette), m_part(part)
    {}

    void start(std::string_view name, Attributes a)
    {
        if (name == "si") {
            m_current.clear();
            m_runs.begin();
        } else if (name == "rPh") {
            // A counter rather than a flag, so the text of nested phonetic runs stays excluded
            // until the outermost one closes.
            ++m_phonetic;
        } else if (name == "t" && m_phonetic == 0) {
            m_inText = true;
        } else if (m_phonetic == 0) {
            // Each run element is reported with the byte length gathered so far, which is its
            // offset in the string.
            m_runs.start(name, a, m_current.size());
        }
    }
    void end(std::string_view name)
    {
        if (name == "si") {
            // Runs are taken before unescaping, because unescaping can change the text's length
            // and their offsets were recorded against the gathered text.
            const std::vector<TextRun> runs = m_runs.runs(m_current, m_rich);
            unescape(m_current);
            const std::uint32_t index = m_pool.add(m_current);
            // Only strings that have runs get a rich-text entry, keyed by the index the pool gave.
            if (!runs.empty())
                m_rich.set(index, runs);
            m_current.clear();
        } else if (name == "rPh") {
            --m_phonetic;
        } else if (name == "t") {
            m_inText = false;
        } else if (m_phonetic == 0) {
            m_runs.end(name, m_current.size());
        }
    }
    void text(std::string_view text)
    {
        if (!m_inText)
            return;
        // The limit is checked before appending. The message names the string by the pool's size
        // so far.
        if (m_current.size() + text.size() > kLongestText)
            tooLarge(QStringLiteral("shared string %1 holds more than %2 MiB (part %3)")
                         .arg(m_pool.size())
                         .arg(kLongestText >> 20)
                         .arg(m_part));
        m_current.append(text);
    }

private:
    StringPool &m_pool;
    RichTexts &m_rich;
    RunReader m_runs;
    const QString &m_part;
    std::string m_current;
    int m_phonetic = 0; // inside phonetic runs, whose text is no part of the string
    bool m_inText = false;
};

} // namespace

WorkbookPart readWorkbookPart(const Package &package, const QString &part)
{
    WorkbookPart out;
    WorkbookHandler handler(out, part);
    XmlParse<WorkbookHandler>(handler).run(package, part);
    return out;
}

void readSharedStrings(const Package &package, const QString &part, Workbook &book, const Palette &palette)
{
    SharedStringsHandler handler(book, palette, part);
    XmlParse<SharedStringsHandler>(handler).run(package, part);
}

} // namespace wifv::xlsx
