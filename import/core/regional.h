#pragma once

#include <QString>
#include <QStringList>

namespace wifv {

// The operator's regional settings for cell texts. Patterns use the letters
// d dd M MM yy yyyy (date) and H HH h hh m mm s ss tt (time, tt the AM/PM
// designator), as the Windows settings write them; other characters stand
// for themselves, and text between single quotes is literal.
struct RegionalSettings {
    QChar decimalSeparator = u'.';
    QString shortDate = QStringLiteral("M/d/yyyy");
    QString longTime = QStringLiteral("h:mm:ss tt");
    // For numbers and dates shown by their number format: the digit
    // grouping separator, the names of the months (January first) and of
    // the days of the week (Sunday first), and the designators of the hours
    // before and after noon.
    QString thousandsSeparator = QStringLiteral(",");
    QStringList monthNames = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};
    QStringList abbreviatedMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList dayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    QStringList abbreviatedDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");

    // Read once from the platform: the user's locale on Windows, the POSIX
    // locale of the environment elsewhere.
    static RegionalSettings fromSystem();
};

// The separators a short date and a long time pattern put between their
// fields: the first character outside letters and quoted text ('/' and ':'
// when the pattern has none).
QChar dateSeparator(const RegionalSettings &regional);
QChar timeSeparator(const RegionalSettings &regional);

// Translates a POSIX strftime pattern (D_FMT, T_FMT) to the letters above.
QString patternFromStrftime(const QString &posix);

// Renders a date or time by such a pattern.
QString renderPattern(const QString &pattern, int year, int month, int day, int hour, int minute, int second);

} // namespace wifv
