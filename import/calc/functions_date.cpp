// Dates as serial numbers: days from 1900-01-00 (with the 29 February 1900
// that never was, serial 60, as the spreadsheet programs count), or from
// 1904-01-01 in workbooks of the 1904 date system.
#include "functions.h"
#include "functionsupport.h"

#include <QDate>

#include <cmath>

namespace wifv::calc {

namespace {

using Args = std::span<const Value>;

constexpr double kLastSerial1900 = 2958465; // 9999-12-31

struct Ymd {
    int year = 1900, month = 1, day = 0;
};

// The serial number of a real date.
double serialOf(const QDate &date, bool date1904)
{
    if (date1904)
        return double(QDate(1904, 1, 1).daysTo(date));
    const qint64 days = QDate(1899, 12, 31).daysTo(date);
    return double(date >= QDate(1900, 3, 1) ? days + 1 : days);
}

// The date of a serial number (whole days), none outside the calendar.
std::optional<Ymd> dateOf(double serial, bool date1904)
{
    if (serial < 0)
        return std::nullopt;
    const auto whole = qint64(std::floor(serial));
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(whole);
    } else {
        if (whole == 0)
            return Ymd{1900, 1, 0};
        if (whole == 60)
            return Ymd{1900, 2, 29};
        date = QDate(1899, 12, 31).addDays(whole < 60 ? whole : whole - 1);
    }
    if (date.year() > 9999)
        return std::nullopt;
    return Ymd{date.year(), date.month(), date.day()};
}

// DATE(year, month, day): years 0 to 1899 count from 1900; months and days
// past their ends carry over. The serials are days in a row, so the first
// of the month plus the days gives 29 February 1900 its serial 60.
Value date(Evaluator &e, Args a)
{
    double parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const NumberOrError n = integerArgument(e, a[size_t(i)]);
        if (n.error)
            return Value::error(*n.error);
        parts[i] = n.number;
    }
    double year = parts[0];
    if (year >= 0 && year < 1900)
        year += 1900;
    if (year < 0 || year >= 10000 || std::fabs(parts[1]) > 1e6 || std::fabs(parts[2]) > 1e8)
        return Value::error(ErrorCode::Num);
    const auto months = qint64(year) * 12 + qint64(parts[1]) - 1;
    const int y = int(months >= 0 ? months / 12 : -((-months + 11) / 12));
    const int m = int(months - qint64(y) * 12) + 1;
    if (y < 1 || y > 9999)
        return Value::error(ErrorCode::Num);
    const bool date1904 = e.source().date1904();
    const double serial = serialOf(QDate(y, m, 1), date1904) + parts[2] - 1;
    if (serial < 0 || serial > kLastSerial1900)
        return Value::error(ErrorCode::Num);
    return Value::number(serial);
}

template <int Ymd::*Field>
Value datePart(Evaluator &e, Args a)
{
    const NumberOrError n = numberArgument(e, a[0]);
    if (n.error)
        return Value::error(*n.error);
    const auto ymd = dateOf(n.number, e.source().date1904());
    if (!ymd)
        return Value::error(ErrorCode::Num);
    return Value::number((*ymd).*Field);
}

constexpr FunctionSpec kFunctions[] = {
    {u"DATE", 3, 3, date},
    {u"YEAR", 1, 1, datePart<&Ymd::year>},
    {u"MONTH", 1, 1, datePart<&Ymd::month>},
    {u"DAY", 1, 1, datePart<&Ymd::day>},
};

} // namespace

std::span<const FunctionSpec> dateFunctions()
{
    return kFunctions;
}

} // namespace wifv::calc
