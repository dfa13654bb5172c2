/*
 * Runs one login attempt. The company's directory row sets up the conTavo connection, and then the
 * user, the application and the user's right to that application are checked in turn. Each failed
 * check throws an Error with its own message. Only a full pass fills the session values of the
 * TdmCon.
 */
#include "loginsequence.h"

#include "dmcon.h"
#include "errors.h"

#include <QCryptographicHash>
#include <QScopeGuard>

namespace wifv {

QString passwordValue(const QString &password, const QString &hashType)
{
    // The comparison is exact and case-sensitive, so any other type, empty included, sends the
    // password unchanged. With HashSHA2 the value is the SHA-256 of the UTF-8 bytes as 64
    // lowercase hex digits.
    if (hashType != u"HashSHA2")
        return password;
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString jasProtocol(const QString &jasIp)
{
    return jasIp.contains(u"8080") ? QStringLiteral("http") : QStringLiteral("https");
}

namespace {

void closeIfOpen(PgQuery &q)
{
    if (q.isOpen())
        q.close();
}

void checks(TdmCon &dm, PgQuery &dsTavoMobil, const QString &app, const LoginInput &in)
{
    if (dsTavoMobil.rowCount() == 0)
        throw Error(QStringLiteral("Companie inexistenta"));

    // conTavo takes its server, port and database from the directory row before the user look-ups
    // are opened.
    dm.conTavo.setServer(dsTavoMobil.field(QStringLiteral("ip")).asText());
    dm.conTavo.setPort(dsTavoMobil.field(QStringLiteral("port")).asInteger());
    dm.conTavo.setDatabase(dsTavoMobil.field(QStringLiteral("db_name")).asText());
    dm.conTavo.setSslMode(SslMode::Prefer);

    dm.dsEmitent.close();
    dm.dsEmitent.setParam(QStringLiteral("pEmitent"), in.user);
    dm.dsEmitent.setParam(QStringLiteral("pP"),
                          passwordValue(in.password, dsTavoMobil.field(QStringLiteral("pw_hash_type")).asText()));
    dm.dsEmitent.open();
    if (dm.dsEmitent.rowCount() == 0)
        throw Error(QStringLiteral("User, Password eronate"));

    dm.dsAplicatieMob.close();
    dm.dsAplicatieMob.setParam(QStringLiteral("pAplicatieMob"), app);
    dm.dsAplicatieMob.open();
    if (dm.dsAplicatieMob.rowCount() == 0)
        throw Error(QStringLiteral("Aplicatia ") + app + QStringLiteral(" nu este disponibila"));

    dm.dsAplicatieMobEmitent.close();
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pEmitent"), in.user);
    dm.dsAplicatieMobEmitent.setParam(QStringLiteral("pAplicatieMob"), app);
    dm.dsAplicatieMobEmitent.open();
    if (dm.dsAplicatieMobEmitent.rowCount() == 0)
        throw Error(QStringLiteral("Aplicatia ") + app + QStringLiteral(" nu este disponibila pentru user-ul ") +
                    in.user);

    // These values are set only after all three look-ups have found rows. glUserPass keeps the
    // password as typed, not its hashed value.
    dm.glUser = in.user;
    dm.glUserPass = in.password;
    dm.glDataBase = dsTavoMobil.field(QStringLiteral("db_name")).asText();
    dm.glUserRol = dm.dsAplicatieMobEmitent.field(QStringLiteral("rol")).asText();
    dm.glEuPL = dm.dsEmitent.field(QStringLiteral("eu_punct_lucru")).asText();

    if (dm.dsEu.isOpen())
        dm.dsEu.refresh();
    else
        dm.dsEu.open();
    dm.glJasIP = dm.dsEu.field(QStringLiteral("jas_ip")).asText();
    dm.glJasProtocol = jasProtocol(dm.glJasIP);
}

} // namespace

void runLoginAttempt(TdmCon &dm, PgQuery &dsTavoMobil, const QString &app, const LoginInput &in)
{
    dm.glNumeFirma = in.company;
    // glNumeFirma is set before any check, so it keeps the company name even when the attempt
    // fails.
    dm.conTavoMob.setSslMode(SslMode::Require);
    dsTavoMobil.close();
    dsTavoMobil.setParam(QStringLiteral("pNumeFirma"), in.company);
    dsTavoMobil.open();
    // The directory row and the two look-ups are not kept, whether the
    // checks pass or fail.
    const auto closeLookups = qScopeGuard([&] {
        closeIfOpen(dm.dsAplicatieMob);
        closeIfOpen(dm.dsEmitent);
        dsTavoMobil.close();
    });
    checks(dm, dsTavoMobil, app, in);
}

} // namespace wifv
