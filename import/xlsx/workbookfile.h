#pragma once

#include <QByteArray>
#include <QString>

namespace wifv {

// A workbook file as loading takes it: opened for reading only, read whole
// into memory and closed again before any parsing. Failures name the file
// and the system's reason.
QByteArray readWorkbookFile(const QString &path);

} // namespace wifv
