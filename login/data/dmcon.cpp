/*
 * Builds the one connection data module: both connections get port 5432, the same user and
 * password source and required TLS, and the four company queries are declared on conTavo with
 * every parameter sent as text. The directory query is not a member; makeDsTavoMobil builds it on
 * conTavoMob for the caller to own.
 */
#include "dmcon.h"

#include "buildconfig.h"

namespace wifv {

// Starts null; nothing in this file sets it.
TdmCon *dmCon = nullptr;

namespace {

// A change of server, port or database closes an open connection, and a TLS mode change on a
// connected one throws.
void configure(PgConnection &c, const QString &server, const QString &database)
{
    c.setServer(server);
    c.setPort(5432);
    c.setDatabase(database);
    c.setUsername(QStringLiteral("tavo"));
    c.setPassword(QString::fromUtf8(config::kDatabasePassword));
    // With Require, a server that declines TLS fails the connect with no unencrypted retry.
    c.setSslMode(SslMode::Require);
}

} // namespace

// The login queries send every parameter as text: the names typed are
// compared as text, whatever the column type (a char(n) column does not
// ignore a trailing blank typed).
TdmCon::TdmCon()
    : dsEmitent(QStringLiteral("dsEmitent"), conTavo,
                {QStringLiteral("select *"), QStringLiteral("from emitent"),
                 QStringLiteral("where emitent = :pEmitent"), QStringLiteral("  and operator_parola = :pP"),
                 QStringLiteral(";")},
                dsEmitentColumns(), ParameterType::Text),
      dsAplicatieMob(QStringLiteral("dsAplicatieMob"), conTavo,
                     {QStringLiteral("select *"), QStringLiteral("from aplicatie_mob"),
                      QStringLiteral("where lower(aplicatie_mob) = lower(:pAplicatieMob)"),
                      QStringLiteral("  and activ"), QStringLiteral(";")},
                     dsAplicatieMobColumns(), ParameterType::Text),
      dsAplicatieMobEmitent(QStringLiteral("dsAplicatieMobEmitent"), conTavo,
                            {QStringLiteral("select *"), QStringLiteral("from aplicatie_mob_emitent"),
                             QStringLiteral("where emitent = :pEmitent"),
                             QStringLiteral("  and lower(aplicatie_mob) = lower(:pAplicatieMob)"), QStringLiteral(";")},
                            dsAplicatieMobEmitentColumns(), ParameterType::Text),
      dsEu(QStringLiteral("dsEu"), conTavo,
           {QStringLiteral("select *"), QStringLiteral("from eu"), QStringLiteral(";")}, dsEuColumns(),
           ParameterType::Text)
{
    configure(conTavoMob, QString::fromUtf8(config::kDirectoryHost), QStringLiteral("tavo_mob"));
    // The company connection's server, port and database come from the
    // directory row at login.
    configure(conTavo, QString(), QString());
    // Each statement on conTavo then connects, runs and closes, using whatever server, port and
    // database are set by then; the empty server makes it throw until login fills one in.
    conTavo.setDisconnectedMode(true);
}

std::unique_ptr<PgQuery> makeDsTavoMobil(PgConnection &conTavoMob)
{
    // Each call returns a new query the caller owns; :pNumeFirma goes out typed as text.
    return std::make_unique<PgQuery>(QStringLiteral("dsTavoMobil"), conTavoMob,
                                     QStringList{QStringLiteral("select *"), QStringLiteral("from m_firma"),
                                                 QStringLiteral("where nume_firma = :pNumeFirma"), QStringLiteral(";")},
                                     dsTavoMobilColumns(), ParameterType::Text);
}

} // namespace wifv
