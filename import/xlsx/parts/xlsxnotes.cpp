/*
 * Collects a worksheet's notes from its comments part, its threaded comments part and its legacy
 * drawing, each read by a small SAX-style handler whose start, end and text methods the XML parser
 * calls in document order. Legacy comments are read first and threads appended after them, and the
 * combined list goes to the sheet. Only then is the drawing read, to mark which notes are always
 * shown and where their boxes lie. Each handler caps what it keeps at kMostNotes. A part that
 * fails to read keeps whatever its handler had gathered before the error.
 */
#include "xlsxnotes.h"

#include "errors.h"
#include "workbook.h"
#include "xlsxvalues.h"
#include "xlsxxml.h"

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace wifv::xlsx {

namespace {

// More notes than any real sheet carries; those past it are left out.
constexpr size_t kMostNotes = 100000;

// Text gathered from the character data of one element, up to the longest
// text a workbook may hold.
void gather(std::string &into, std::string_view text)
{
    // Past the limit this throws instead of appending, so the part being read stops there.
    // readPart catches the error, and the notes finished before it are kept.
    if (into.size() + text.size() > kLongestText)
        tooLarge(QStringLiteral("a note holds more than %1 MiB of text").arg(kLongestText >> 20));
    into.append(text);
}

// The text of a comment: the characters of its runs (`t`), phonetic
// guides (`rPh`) left out.
class RunText {
public:
    // rPh is counted rather than flagged, so text stays left out until every open phonetic element
    // has closed.
    void start(std::string_view name)
    {
        if (name == "t")
            m_inText = true;
        else if (name == "rPh")
            ++m_phonetic;
    }
    void end(std::string_view name)
    {
        // The guard on m_phonetic keeps a stray closing rPh from driving the count below zero,
        // which would hide no text but unbalance later runs.
        if (name == "t")
            m_inText = false;
        else if (name == "rPh" && m_phonetic > 0)
            --m_phonetic;
    }
    void text(std::string_view text)
    {
        if (m_inText && m_phonetic == 0)
            gather(m_utf8, text);
    }
    // Clears the gathered bytes so the same reader can serve the next comment.
    QString take()
    {
        QString text = QString::fromUtf8(m_utf8);
        m_utf8.clear();
        return text;
    }

private:
    bool m_inText = false;
    int m_phonetic = 0;
    std::string m_utf8;
};

// The comments part: the authors, then each comment by its cell.
class CommentsPart {
public:
    std::vector<Note> notes;

    // Authors come before comments in the part, so an authorId can only name an author already
    // read. An index past those read leaves the note without an author.
    void start(std::string_view name, Attributes attrs)
    {
        if (name == "author") {
            m_inAuthor = true;
        } else if (name == "comment") {
            m_note = Note{};
            const char *ref = attribute(attrs, "ref");
            // A comment is skipped whole when its ref is missing or unparsable, or once kMostNotes
            // notes are held. Its author is still looked up, but nothing from it is kept.
            m_inComment = ref && parseReference(ref, m_note.row, m_note.column) && notes.size() < kMostNotes;
            const auto author = parseIndex(attribute(attrs, "authorId") ? attribute(attrs, "authorId") : "");
            if (author && *author < m_authors.size())
                m_note.author = m_authors[*author];
        } else if (m_inComment) {
            // Elements inside a comment go to the run reader, which decides which of them carry
            // text.
            m_text.start(name);
        }
    }
    void end(std::string_view name)
    {
        if (name == "author") {
            // Each closing author tag adds one name, so an author's position in m_authors matches
            // its authorId index.
            m_authors << QString::fromUtf8(m_author);
            m_author.clear();
            m_inAuthor = false;
        } else if (name == "comment") {
            if (m_inComment) {
                m_note.text = m_text.take();
                // Only a comment accepted at its start is added, even though m_inComment is
                // cleared on every closing comment tag.
                notes.push_back(std::move(m_note));
            }
            m_inComment = false;
        } else if (m_inComment) {
            m_text.end(name);
        }
    }
    // Author text is checked first: outside a comment, only author text is gathered.
    void text(std::string_view text)
    {
        if (m_inAuthor)
            gather(m_author, text);
        else if (m_inComment)
            m_text.text(text);
    }

private:
    QStringList m_authors;
    std::string m_author;
    bool m_inAuthor = false, m_inComment = false;
    Note m_note;
    RunText m_text;
};

// A threaded comments part: each thread's first comment and its replies,
// by cell, in the order written.
class ThreadsPart {
public:
    explicit ThreadsPart(const Persons &persons) : m_persons(persons) {}
    std::vector<Note> notes;

    void start(std::string_view name, Attributes attrs)
    {
        // Each threaded comment resets the cell and writer. An unknown personId gives an empty
        // writer, which add leaves off the reply's line.
        if (name == "threadedComment") {
            m_at = {};
            const char *ref = attribute(attrs, "ref");
            m_inComment = ref && parseReference(ref, m_at.first, m_at.second);
            const char *person = attribute(attrs, "personId");
            m_person = person ? m_persons.value(QString::fromUtf8(person)) : QString();
        } else if (name == "text" && m_inComment) {
            m_inText = true;
        }
    }
    void end(std::string_view name)
    {
        if (name == "text") {
            m_inText = false;
        } else if (name == "threadedComment" && m_inComment) {
            m_inComment = false;
            add(QString::fromUtf8(m_text));
            m_text.clear();
        }
    }
    void text(std::string_view text)
    {
        if (m_inText)
            gather(m_text, text);
    }

private:
    // The first comment on a cell starts its thread; the others are replies,
    // each on a line of its own with its writer's name.
    void add(const QString &text)
    {
        // Row in the upper 32 bits, column in the lower, so each cell has its own key. Row 3,
        // column 5 gives 3 << 32 | 5.
        const quint64 key = quint64(m_at.first) << 32 | m_at.second;
        // The cell is looked up before the kMostNotes check, so replies to a thread already kept
        // are still appended once the cap is reached.
        if (const auto thread = m_threads.constFind(key); thread != m_threads.cend()) {
            Note &note = notes[*thread];
            // A reply by writer "Ann" saying "ok" adds "\nAnn: ok" to the thread's text. A reply
            // with no known writer adds just "\nok".
            note.text += u'\n' + (m_person.isEmpty() ? QString() : m_person + QStringLiteral(": ")) + text;
            return;
        }
        if (notes.size() >= kMostNotes)
            return;
        // Holds the note's index rather than a pointer, since later push_backs may move the
        // vector's elements.
        m_threads.insert(key, notes.size());
        Note note;
        note.row = m_at.first;
        note.column = m_at.second;
        note.author = m_person;
        note.text = text;
        notes.push_back(std::move(note));
    }

    const Persons &m_persons;
    QHash<quint64, size_t> m_threads; // each cell's thread in `notes`
    std::pair<std::uint32_t, std::uint32_t> m_at;
    QString m_person;
    bool m_inComment = false, m_inText = false;
    std::string m_text;
};

// The legacy drawing: for each note's shape, its cell, whether it is always
// shown and the anchor of its box (columns and rows with pixel offsets).
class NoteShapes {
public:
    struct Shape {
        std::uint32_t row = 0, column = 0;
        bool visible = false;
        std::optional<NoteBox> box;
    };
    std::vector<Shape> shapes;

    void start(std::string_view name, Attributes attrs)
    {
        if (name == "ClientData") {
            const char *type = attribute(attrs, "ObjectType");
            // Only ClientData whose ObjectType is Note is read. Other shapes, and notes past the
            // cap, are ignored.
            m_inNote = type && std::string_view(type) == "Note" && shapes.size() < kMostNotes;
            m_shape = Shape{};
            m_hasRow = m_hasColumn = false;
        } else if (m_inNote) {
            if (name == "Visible")
                m_shape.visible = true;
            // Text is gathered only inside Row, Column or Anchor. Any other element clears the
            // field, including Visible, whose mere presence marks the note shown.
            m_field = name == "Row" || name == "Column" || name == "Anchor" ? name : std::string_view();
            m_text.clear();
        }
    }
    void end(std::string_view name)
    {
        if (name == "ClientData") {
            // A shape lacking a valid row or column cannot be matched to a cell and is dropped.
            if (m_inNote && m_hasRow && m_hasColumn)
                shapes.push_back(m_shape);
            m_inNote = false;
        } else if (m_inNote && !m_field.empty() && name == m_field) {
            field();
            m_field = {};
        }
    }
    void text(std::string_view text)
    {
        if (!m_field.empty())
            gather(m_text, text);
    }

private:
    void field()
    {
        // Anchor needs its own parser. Row and Column each hold one index.
        if (m_field == "Anchor") {
            anchor();
            return;
        }
        const auto value = parseIndex(trimmed(m_text));
        if (!value)
            return;
        if (m_field == "Row") {
            m_shape.row = *value;
            // A row or column past the sheet's bounds is stored but leaves the shape unplaced, so
            // it is dropped at the closing ClientData.
            m_hasRow = *value < kSheetRows;
        } else {
            m_shape.column = *value;
            m_hasColumn = *value < kSheetColumns;
        }
    }
    // "left column, offset, top row, offset, right column, offset, bottom
    // row, offset".
    void anchor()
    {
        // Reads the first eight comma-separated numbers. Any piece that does not parse drops the
        // whole box, and numbers beyond eight are ignored.
        std::uint32_t v[8];
        std::string_view rest = m_text;
        for (std::uint32_t &value : v) {
            const size_t comma = rest.find(',');
            const auto parsed = parseIndex(trimmed(rest.substr(0, comma)));
            if (!parsed)
                return;
            value = *parsed;
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        // The offset cap of 65536 pixels keeps each offset well inside int for the casts below.
        constexpr std::uint32_t kMostPixels = 1 << 16;
        if (v[0] >= kSheetColumns || v[4] >= kSheetColumns || v[2] >= kSheetRows || v[6] >= kSheetRows ||
            v[1] > kMostPixels || v[3] > kMostPixels || v[5] > kMostPixels || v[7] > kMostPixels)
            return;
        // NoteBox takes the four cells first, then the four offsets. "1, 15, 0, 10, 3, 15, 4, 4"
        // gives columns 1 to 3 and rows 0 to 4, with offsets 15, 10, 15 and 4.
        m_shape.box = NoteBox{v[0], v[2], v[4], v[6], int(v[1]), int(v[3]), int(v[5]), int(v[7])};
    }
    // Strips only ASCII space, tab, CR and LF from both ends.
    static std::string_view trimmed(std::string_view text)
    {
        while (!text.empty() &&
               (text.front() == ' ' || text.front() == '\n' || text.front() == '\r' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() &&
               (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

    bool m_inNote = false, m_hasRow = false, m_hasColumn = false;
    Shape m_shape;
    std::string_view m_field; // the element whose text is gathered
    std::string m_text;
};

// Parses one part into `handler`; a part that cannot be read keeps what the
// handler took before the fault.
template <class Handler>
void readPart(const Package &package, const QString &part, Handler &handler)
{
    // Only Error is caught. Other exceptions, such as std::bad_alloc, still leave the load.
    try {
        XmlParse<Handler>(handler).run(package, part);
    } catch (const Error &) {
    }
}

} // namespace

Persons readPersons(const Package &package, const QHash<QString, Relationship> &workbookRels)
{
    Persons persons;
    // Only the first persons relationship whose target exists is read.
    const Relationship *part = firstOfType(package, workbookRels, "/person");
    if (!part)
        return persons;
    XmlPart reader{[&](std::string_view name, Attributes attrs) {
        const char *id = attribute(attrs, "id"), *shown = attribute(attrs, "displayName");
        // Persons lacking an id or a display name are skipped. A repeated id replaces the earlier
        // name, as QHash::insert does.
        if (name == "person" && id && shown && size_t(persons.size()) < kMostNotes)
            persons.insert(QString::fromUtf8(id), QString::fromUtf8(shown));
    }};
    readPart(package, part->target, reader);
    return persons;
}

void readNotes(const Package &package, const QString &part, const Persons &persons, Sheet &sheet)
{
    QHash<QString, Relationship> rels;
    try {
        // Without readable relationships the sheet's note parts cannot be found, so the sheet
        // keeps no notes.
        rels = readRelationships(package, part);
    } catch (const Error &) {
        return;
    }
    std::vector<Note> notes;
    if (const Relationship *comments = firstOfType(package, rels, "/comments")) {
        CommentsPart legacy;
        readPart(package, comments->target, legacy);
        notes = std::move(legacy.notes);
    }
    // A thread stands in place of the comment written for older programs,
    // which only says that the cell has a thread.
    if (const Relationship *threaded = firstOfType(package, rels, "/threadedComment")) {
        ThreadsPart threads(persons);
        readPart(package, threaded->target, threads);
        // Threads are appended after the legacy notes in the list handed to the sheet.
        for (Note &thread : threads.notes)
            notes.push_back(std::move(thread));
    }
    // The drawing is read only when there are notes to place.
    if (notes.empty())
        return;
    sheet.notes.assign(std::move(notes));
    if (const Relationship *drawing = firstOfType(package, rels, "/vmlDrawing")) {
        NoteShapes shapes;
        readPart(package, drawing->target, shapes);
        for (const NoteShapes::Shape &shape : shapes.shapes)
            if (Note *note = sheet.notes.at(shape.row, shape.column)) {
                note->shown = shape.visible;
                note->box = shape.box;
            }
    }
}

} // namespace wifv::xlsx
