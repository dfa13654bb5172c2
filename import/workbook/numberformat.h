#pragma once

#include <QString>

namespace wifv {

enum class FormatClass { Other, DateTime, TimeOnly };

// Classifies a number-format code by its first section: a date or
// date-and-time format holds a day, weekday, month, year, era, hour, minute,
// second or AM/PM code outside quoted text, escapes and brackets ([h], [m],
// [s] count); it is time-only when none of day, weekday, month, year or era
// stands in it. m and mm are minutes right after an hour or right before a
// seconds code; mmm, mmmm and mmmmm are always months. "General" and "@" are
// neither.
FormatClass classifyNumberFormat(const QString &code);

// The number-format code a built-in format id stands for (ids 0 to 49);
// "General" for ids without a fixed code.
QString builtinNumberFormat(int id);

} // namespace wifv
