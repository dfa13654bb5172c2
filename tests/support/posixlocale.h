#pragma once

// Locales compiled by the tests with localedef and the regional settings
// the program reads under them, for the POSIX builds. Included by one
// source of a test program.
#ifndef _WIN32

#include "regional.h"

#include <QFile>
#include <QProcess>
#include <QString>

// glibc keeps a few bytes of a locale loaded through LOCPATH for the life of
// the process; in a LeakSanitizer build that is not the program's leak.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:__argz_add_sep\n";
}

namespace wifv::test {

// Compiles the locale source `source` (a name the system's sources know,
// such as ro_RO, or a file) as UTF-8 into folder/name; false when this
// machine cannot.
inline bool compileLocale(const QString &source, const QString &folder, const QString &name)
{
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), source, QStringLiteral("-f"),
                                                  QStringLiteral("UTF-8"), folder + u'/' + name});
    return localedef.waitForFinished(120000) && QFile::exists(folder + u'/' + name + QStringLiteral("/LC_TIME"));
}

// The settings the program reads from the environment with LOCPATH and
// LC_ALL set as given; both are put back after.
inline RegionalSettings settingsUnder(const QString &locpath, const char *locale)
{
    const QByteArray oldPath = qgetenv("LOCPATH"), oldAll = qgetenv("LC_ALL");
    qputenv("LOCPATH", QFile::encodeName(locpath));
    qputenv("LC_ALL", locale);
    RegionalSettings settings = RegionalSettings::fromSystem();
    oldPath.isNull() ? qunsetenv("LOCPATH") : qputenv("LOCPATH", oldPath);
    oldAll.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", oldAll);
    return settings;
}

} // namespace wifv::test

#endif
