#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>

#include <functional>

struct lxw_workbook;

namespace wifv::test {

// Writes a workbook with libxlsxwriter into a temporary file and returns its
// bytes; `build` fills the workbook. `inlineStrings` writes strings inline
// (the writer's constant-memory mode) instead of as shared strings.
QByteArray buildWorkbook(const std::function<void(lxw_workbook *)> &build, bool inlineStrings = false);

// The parts of a zip package, by name.
QMap<QString, QByteArray> unzipParts(const QByteArray &package);
// A zip package of these parts, each encrypted with `password` if one is given.
QByteArray zipParts(const QMap<QString, QByteArray> &parts, const char *password = nullptr);
// A good package with some of its parts changed, to make damaged files from.
QByteArray derive(const QByteArray &package, const std::function<void(QMap<QString, QByteArray> &)> &edit);

// The package with cells that hold no value but a bordered format put at
// `refs` ("A27") of its first worksheet, rows added where missing.
QByteArray withBorderedBlanks(const QByteArray &package, const QStringList &refs);

// A zip package of these entries, stored uncompressed, in this order and with
// the names exactly as given: a name may repeat, which libzip never writes.
QByteArray zipEntries(const QList<QPair<QString, QByteArray>> &entries);

// A piece of a zip bomb's content: `text`, then `count` copies of `fill`.
struct BombPiece {
    QByteArray text;
    char fill = ' ';
    std::uint64_t count = 0;
};
// A package whose entry `part` inflates to these pieces, one after another (a
// few megabytes of deflate data for gigabytes of content); the other entries
// are `parts`, stored. The content must stay under 4 GiB and be ASCII. Its
// checksum is left 0: a reader that inflates the entry to its end finds it
// damaged.
QByteArray zipBomb(const QMap<QString, QByteArray> &parts, const QString &part, const QList<BombPiece> &pieces);

} // namespace wifv::test
