#pragma once

#include "xlsxpackage.h"

#include <QHash>
#include <QString>

namespace wifv {
class Sheet;
} // namespace wifv

namespace wifv::xlsx {

// The people who wrote threaded comments: display names by person id.
using Persons = QHash<QString, QString>;

// The workbook's persons part, found through the workbook's relationships;
// none when it has none or it cannot be read.
Persons readPersons(const Package &package, const QHash<QString, Relationship> &workbookRels);

// Reads the notes of the worksheet `part` into `sheet`: its comments, its
// threaded comments (a thread in place of the comment the file keeps for
// older programs) and, from its legacy drawing, which notes are always shown
// and where their boxes lie. Notes never fail the load: a part that cannot
// be read gives what it held before the fault, or nothing.
void readNotes(const Package &package, const QString &part, const Persons &persons, Sheet &sheet);

} // namespace wifv::xlsx
