#pragma once

#include "xlsxpackage.h"

#include <expat.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

// Parts read as XML: a streaming parse into a handler, without namespaces
// resolved, and attributes found by their local names.
namespace wifv::xlsx {

using Attributes = const XML_Char **;

// The longest XML token (a tag, a comment) a part may hold, far above any
// real workbook's: expat scans an unfinished token again with every piece of
// input, so a hostile part could otherwise pile up time and memory.
constexpr std::uint64_t kLongestToken = std::uint64_t(1) << 20;

// The local part of an element or attribute name (after any prefix).
inline std::string_view localName(const XML_Char *name)
{
    // One pass finds both the end and the last colon.
    const char *start = name, *p = name;
    for (; *p; ++p)
        if (*p == ':')
            start = p + 1;
    return {start, size_t(p - start)};
}

// An attribute by its local name, with a prefix (`prefixed`) or without one.
// Namespace declarations are never taken for attributes.
const char *attribute(Attributes attrs, std::string_view name, bool prefixed = false);

// What a failed parse of `part` throws.
[[noreturn]] void xmlFailed(XML_Parser parser, const QString &part, bool doctype);

// A streaming parse of one part into a handler with start(name, attributes),
// end(name) and text(text): names come as local names (the prefix dropped,
// so transitional and strict files read alike). Namespaces are not resolved:
// every part of a workbook names its elements in one vocabulary, and
// resolving costs expat a good part of its time on big sheets. The part is
// inflated straight into expat's own buffer.
template <class Handler>
class XmlParse {
public:
    explicit XmlParse(Handler &handler) : m_handler(handler) {}

    void run(const Package &package, const QString &part)
    {
        std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                        XML_ParserFree);
        if (!parser)
            throw std::bad_alloc();
        m_parser = parser.get();
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &XmlParse::start, &XmlParse::end);
        XML_SetCharacterDataHandler(m_parser, &XmlParse::text);
        // Workbook parts never declare a document type: refuse any, so no
        // entity is ever expanded and nothing outside the package is read.
        XML_SetStartDoctypeDeclHandler(m_parser, &XmlParse::doctype);
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetCommentHandler(m_parser, &XmlParse::comment);
        XML_SetProcessingInstructionHandler(m_parser, &XmlParse::instruction);
        // What no handler above takes (white space before and after the root
        // element, the XML declaration) is input read too.
        XML_SetDefaultHandlerExpand(m_parser, &XmlParse::other);
        Package::Reader reader = package.open(part);
        while (feed(reader, part) != 0) {
        }
    }

private:
    // Gives expat the next piece of the part; the bytes it held, 0 at the end.
    size_t feed(Package::Reader &reader, const QString &part)
    {
        constexpr int kChunk = 1 << 16;
        void *buffer = XML_GetBuffer(m_parser, kChunk);
        if (!buffer)
            throw std::bad_alloc();
        const size_t n = reader.read(buffer, kChunk);
        // Every event clears the count: what it holds is input that expat
        // keeps as the unfinished start of one token.
        m_unreported += n;
        const bool failed = XML_ParseBuffer(m_parser, int(n), n == 0) == XML_STATUS_ERROR;
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_unreported > kLongestToken)
            tooLarge(
                QStringLiteral("part %1 holds an XML token of more than %2 MiB").arg(part).arg(kLongestToken >> 20));
        if (failed)
            xmlFailed(m_parser, part, m_doctype);
        return n;
    }

    // An exception must not unwind through expat: it is kept and the parse
    // stopped, then raised again once expat has returned.
    template <class F>
    static void guard(void *self, F &&f)
    {
        auto *p = static_cast<XmlParse *>(self);
        p->m_unreported = 0;
        if (p->m_failure)
            return;
        try {
            f(p->m_handler);
        } catch (...) {
            p->m_failure = std::current_exception();
            XML_StopParser(p->m_parser, XML_FALSE);
        }
    }
    static void start(void *self, const XML_Char *name, const XML_Char **attrs)
    {
        guard(self, [&](Handler &h) {
            if constexpr (requires { h.qualifiedStart(name, attrs); })
                h.qualifiedStart(name, attrs);
            h.start(localName(name), attrs);
        });
    }
    static void comment(void *self, const XML_Char *) { static_cast<XmlParse *>(self)->m_unreported = 0; }
    static void instruction(void *self, const XML_Char *, const XML_Char *)
    {
        static_cast<XmlParse *>(self)->m_unreported = 0;
    }
    static void other(void *self, const XML_Char *, int) { static_cast<XmlParse *>(self)->m_unreported = 0; }
    static void end(void *self, const XML_Char *name)
    {
        guard(self, [&](Handler &h) { h.end(localName(name)); });
    }
    static void text(void *self, const XML_Char *s, int len)
    {
        guard(self, [&](Handler &h) { h.text(std::string_view(s, size_t(len))); });
    }
    static void doctype(void *self, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        auto *p = static_cast<XmlParse *>(self);
        p->m_doctype = true;
        XML_StopParser(p->m_parser, XML_FALSE);
    }

    Handler &m_handler;
    XML_Parser m_parser = nullptr;
    std::exception_ptr m_failure;
    bool m_doctype = false;
    std::uint64_t m_unreported = 0; // bytes given to expat since its last event
};

// A start-element handler as a function, for the small parts.
struct XmlPart {
    std::function<void(std::string_view name, Attributes attrs)> onStart;

    void start(std::string_view name, Attributes attrs)
    {
        if (onStart)
            onStart(name, attrs);
    }
    void end(std::string_view) {}
    void text(std::string_view) {}
    void parse(const Package &package, const QString &part) { XmlParse<XmlPart>(*this).run(package, part); }
};

} // namespace wifv::xlsx
