#include "numberformat.h"

#include "formatlexer.h"

#include <QHash>

#include <vector>

namespace wifv {

FormatClass classifyNumberFormat(const QString &code)
{
    std::vector<FormatToken> tokens = lexNumberFormat(code);
    // Only the first section decides.
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == FormatTokenKind::Section) {
            tokens.resize(i);
            break;
        }
    resolveMinutes(tokens);
    bool any = false;
    for (const FormatToken &t : tokens) {
        switch (t.kind) {
        case FormatTokenKind::Year:
        case FormatTokenKind::Month:
        case FormatTokenKind::Day:
        case FormatTokenKind::Era: return FormatClass::DateTime;
        default: any |= isDateTimeToken(t.kind); break;
        }
    }
    return any ? FormatClass::TimeOnly : FormatClass::Other;
}

QString builtinNumberFormat(int id)
{
    // As spreadsheet programs show them: 37 to 40 leave room for the
    // bracket of negatives, 47 has the colon between minutes and seconds.
    static const QHash<int, QString> codes = {
        {0, "General"},
        {1, "0"},
        {2, "0.00"},
        {3, "#,##0"},
        {4, "#,##0.00"},
        {5, "\"$\"#,##0_);(\"$\"#,##0)"},
        {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
        {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
        {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
        {9, "0%"},
        {10, "0.00%"},
        {11, "0.00E+00"},
        {12, "# ?/?"},
        {13, "# ?\?/??"},
        {14, "mm-dd-yy"},
        {15, "d-mmm-yy"},
        {16, "d-mmm"},
        {17, "mmm-yy"},
        {18, "h:mm AM/PM"},
        {19, "h:mm:ss AM/PM"},
        {20, "h:mm"},
        {21, "h:mm:ss"},
        {22, "m/d/yy h:mm"},
        {37, "#,##0_);(#,##0)"},
        {38, "#,##0_);[Red](#,##0)"},
        {39, "#,##0.00_);(#,##0.00)"},
        {40, "#,##0.00_);[Red](#,##0.00)"},
        {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
        {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
        {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
        {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
        {45, "mm:ss"},
        {46, "[h]:mm:ss"},
        {47, "mm:ss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
    };
    return codes.value(id, QStringLiteral("General"));
}

} // namespace wifv
