#include "unicodetext.h"

#include <QStringDecoder>

#include <cstring>

namespace wifv {

QString withoutLoneSurrogates(const QString &text)
{
    QString clean;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (clean.isNull())
            clean = text;
        clean[i] = QChar(0xFFFD);
    }
    return clean.isNull() ? text : clean;
}

QString textFromUtf8(const char *data, qsizetype size)
{
    if (size < 3 || std::memcmp(data, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(data, size);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}

} // namespace wifv
