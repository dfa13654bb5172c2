#pragma once

#include "drawing.h"
#include "xlsxcolors.h"
#include "xlsxpackage.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <memory>

namespace wifv {
class Sheet;
} // namespace wifv

namespace wifv::xlsx {

// The image parts read so far, by part name: pictures that show one part,
// on any sheet, share its bytes.
using MediaParts = QHash<QString, std::shared_ptr<const MediaPart>>;

// The drawing objects of one sheet that are looked at; a drawing holding
// more has the rest left out, so a hostile one stays cheap.
constexpr size_t kMostDrawingObjects = 10000;

// Reads the pictures, shapes and charts of the drawing that worksheet
// `sheetPart` names with relationship `relId` into the sheet, numbered in
// the file's order, the images' bytes as the package holds them and the
// shapes' colours resolved against `theme`. A drawing or an object that
// cannot be read is left out; only the budget, which counts the images'
// bytes too, fails the load.
void readDrawing(const Package &package, const QString &sheetPart, const QString &relId, Sheet &sheet,
                 MediaParts &media, ReadBudget &budget, const ThemeColors &theme);

} // namespace wifv::xlsx
