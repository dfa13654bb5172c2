#pragma once

#include "logintable.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace wifv {

// The remembered-login file: the table dsLogin in the JSON dataset-storage
// layout (version 16), UTF-8 with a byte-order mark and no whitespace.
QByteArray writeLoginStorage(const LoginTable &table);

// Reads a file of that layout (with or without the byte-order mark, with any
// whitespace between tokens, keys in any letter case) into the table, which
// is left open on success and closed on failure: parseLoginStorage, then
// loadStoredDocument.
void readLoginStorage(const QByteArray &bytes, LoginTable &table);

// One row of a stored table: its identifier when it has one, the state
// before its last change, and its "Original" values in column order.
struct StoredRow {
    std::optional<quint32> rowId;
    RowState priorState = RowState::Detached;
    std::vector<std::optional<QString>> values;
};

// A table of the file: its name, its column names in order and its rows.
struct StoredTable {
    QString name;
    std::vector<QString> columns;
    std::vector<StoredRow> rows;
};

// What the file holds, as far as the table needs it.
struct StoredDocument {
    std::vector<StoredTable> tables;
    qint64 savePoint = 0; // the change counter
};

// Parses the file's bytes, reading every key in the layout's fixed order;
// fails with the layout's messages (malformed text, a missing object, an
// unregistered class, a number that is not an integer).
StoredDocument parseLoginStorage(const QByteArray &bytes);

// Replaces the table's rows and change counter with the document's table
// named "dsLogin" (else its first table; none gives no rows) and opens it.
// Columns are found by name; a row without an identifier gets the next one
// after the highest stored.
void loadStoredDocument(const StoredDocument &document, LoginTable &table);

} // namespace wifv
