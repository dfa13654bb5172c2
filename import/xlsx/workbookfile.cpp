/*
 * Reads a whole file into memory. It throws Error, with the path in native separators and Qt's
 * error text, when the file cannot be opened or when reading it fails.
 */
#include "workbookfile.h"

#include "errors.h"

#include <QDir>
#include <QFile>

namespace wifv {

QByteArray readWorkbookFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(
            QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

} // namespace wifv
