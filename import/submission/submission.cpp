#include "submission.h"

#include "errors.h"

#include <QScopeGuard>

namespace wifv {

std::unique_ptr<PgQuery> makeImportCall(PgConnection &conTavo)
{
    // The name stands unquoted, so the server looks it up in lower case.
    return std::make_unique<PgQuery>(
        QStringLiteral("o_import_factFI_Vintra"), conTavo,
        QStringList{QStringLiteral("SELECT * FROM o_import_factFI_Vintra(:pemitent, :pjson)")});
}

QString submitInvoice(PgQuery &call, const QString &user, const QByteArray &document)
{
    // The call's result is never kept, whether the import succeeds or fails.
    const auto closeCall = qScopeGuard([&call] { call.close(); });
    try {
        call.close(); // the previous execution's result
        call.setParam(QStringLiteral("pEmitent"), user);
        call.setParamUtf8(QStringLiteral("pJson"), document);
        call.open(); // rows fetched and ignored
        return QStringLiteral("Factura s-a importat");
    } catch (const std::exception &e) {
        return QStringLiteral("Eroare = ") + exceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Eroare = Unknown error");
    }
}

} // namespace wifv
