#include "filename.h"

#include <algorithm>

namespace wifv {

QString fileExtension(const QString &path)
{
    qsizetype nameStart = path.lastIndexOf(u'/') + 1;
#ifdef _WIN32
    nameStart = std::max({nameStart, path.lastIndexOf(u'\\') + 1, path.lastIndexOf(u':') + 1});
#endif
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < nameStart)
        return {};
    QString ext = path.mid(dot);
    for (QChar &c : ext)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return ext;
}

} // namespace wifv
