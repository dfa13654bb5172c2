#pragma once

#include "pgquery.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace wifv {

// The stored-function call on the company connection.
std::unique_ptr<PgQuery> makeImportCall(PgConnection &conTavo);

// Calls the stored function with the operator's name and the document (its
// UTF-8 text, handed to libpq as it is); any error is caught here. Returns
// the log line: "Factura s-a importat", or "Eroare = " and the error's
// message.
QString submitInvoice(PgQuery &call, const QString &user, const QByteArray &document);

} // namespace wifv
