#include "loginfile.h"

#include "apptitle.h"
#include "errors.h"
#include "loginstorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wifv {

namespace {

AppDataFolderSeam &appDataFolderSeam()
{
    static AppDataFolderSeam seam;
    return seam;
}

// The system's own text for an error number (Windows: a system error code).
QString systemErrorText(unsigned long code)
{
#ifdef _WIN32
    struct LocalBuffer {
        wchar_t *text = nullptr;
        ~LocalBuffer() { LocalFree(text); }
    } buffer;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&buffer.text), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer.text, static_cast<qsizetype>(length)) : QString();
    // The system's texts end in a full stop and a line break; the message
    // that quotes one is ended by whoever shows it.
    while (!text.isEmpty() && (text.back() <= u' ' || text.back() == u'.'))
        text.chop(1);
    return text;
#else
    return QString::fromLocal8Bit(std::strerror(static_cast<int>(code)));
#endif
}

// Why the system refuses to open `path` for writing, or 0 when nothing
// stands in the way: a folder in place of the file, a read-only file or one
// in use, a missing or unwritable folder. Nothing is created or changed.
unsigned long writeRefusal(const QString &path)
{
#ifdef _WIN32
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    }
    CloseHandle(handle);
    return 0;
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    if (errno != ENOENT)
        return static_cast<unsigned long>(errno);
    // No such file yet: it can be made where its folder lets it.
    if (::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK | X_OK) != 0)
        return static_cast<unsigned long>(errno);
    return 0;
#endif
}

#ifndef _WIN32
QString homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return QString::fromLocal8Bit(home);
    if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QString::fromLocal8Bit(pw->pw_dir);
    return {};
}
#endif

} // namespace

void setAppDataFolderSeam(AppDataFolderSeam seam)
{
    appDataFolderSeam() = std::move(seam);
}

QString appDataFolder()
{
    if (appDataFolderSeam())
        return appDataFolderSeam()();
#ifdef _WIN32
    wchar_t buffer[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK)
        return {};
    return QString::fromWCharArray(buffer);
#else
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return QString::fromLocal8Bit(xdg);
    const QString home = homeFolder();
    if (home.isEmpty())
        return {};
    return joinPath(home, QStringLiteral(".config"));
#endif
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(nativePathSeparator()) || folder.endsWith(u'/'))
        return folder + name;
    return folder + nativePathSeparator() + name;
}

QString loginFilePath()
{
    return joinPath(appDataFolder(), QStringLiteral("TavoLorun.json"));
}

void saveLoginFile(LoginTable &table, const QString &path, const WriteBytes &write)
{
    table.finishEdit();
    const QByteArray bytes = writeLoginStorage(table);
    auto cannotCreate = [&](const QString &reason) {
        return Error(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    };
    // The reason given is the system's own: asked first, before the writer
    // below puts its own words on a refusal.
    if (const unsigned long refusal = writeRefusal(path))
        throw cannotCreate(systemErrorText(refusal));
    QSaveFile file(path);
    // Where no temporary file can be made beside it, the file is written in place.
    file.setDirectWriteFallback(true);
    // From here on a failure is one of the system's calls, and the error
    // text is the system's text for it.
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(file.errorString());
    try {
        if (write)
            write(file, bytes);
        else if (file.write(bytes) != bytes.size())
            throw cannotCreate(file.errorString());
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.commit())
        throw cannotCreate(file.errorString());
}

void saveRememberedLogin(LoginTable &table)
{
    // A fresh account has no such folder yet; missing parents are made too.
    // Whatever cannot be made is reported by the save, with the system's reason.
    if (const QString folder = appDataFolder(); !folder.isEmpty()) {
#ifdef _WIN32
        QDir().mkpath(folder);
#else
        const QByteArray path = QFile::encodeName(folder);
        for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
            ::mkdir(path.left(slash).constData(), 0700);
        ::mkdir(path.constData(), 0700);
#endif
    }
    saveLoginFile(table, loginFilePath());
}

void loadLoginFile(LoginTable &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        table.close();
        throw Error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    readLoginStorage(file.readAll(), table);
}

} // namespace wifv
