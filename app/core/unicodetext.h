#pragma once

#include <QString>

namespace wifv {

// The text with every unpaired surrogate replaced by U+FFFD, so that it has
// a UTF-8 form (Qt's encoder would write '?' for one). A text without any
// comes back as it is, shared, not copied.
QString withoutLoneSurrogates(const QString &text);

// UTF-8 decoded as it stands: a leading byte order mark is the text's first
// character (U+FEFF), not a mark to drop as QString::fromUtf8 does. Bytes
// that are not UTF-8 read as U+FFFD, as there.
QString textFromUtf8(const char *data, qsizetype size);

} // namespace wifv
