#pragma once

#include <QString>

namespace wifv {

// The extension of a file name: from the last full stop of the name part to
// the end, full stop included, letters A to Z lower-cased; empty without one.
QString fileExtension(const QString &path);

} // namespace wifv
