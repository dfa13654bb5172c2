#pragma once

#include "pgresource.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace wifv {

// require: TLS or no connection. prefer: TLS when the server offers it,
// otherwise unencrypted. The server's certificate is never verified.
enum class SslMode { Require, Prefer };

// How a statement's parameter values are declared to the server.
enum class ParameterType {
    // No type: the server gives each value the type that its place in the
    // statement calls for, as it does for a quoted literal.
    Untyped,
    // Type text: each value is compared and passed as text. Against a
    // char(n) column the column is then read as text, its trailing blanks
    // dropped, so a value with a trailing blank does not match.
    Text,
};

// One PostgreSQL connection with its settings. It connects on demand, when a
// statement needs it. In disconnected mode every statement makes its own
// server connection and closes it when done; otherwise the connection stays
// open once made.
class PgConnection {
public:
    explicit PgConnection(QString name);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    const QString &name() const { return m_name; }

    // A value different from the current one closes the connection first;
    // the value it already holds changes nothing.
    void setServer(const QString &server);
    void setPort(int port);
    void setDatabase(const QString &database);
    const QString &server() const { return m_server; }
    int port() const { return m_port; }
    const QString &database() const { return m_database; }

    // Takes effect at the next connect; another mode while connected fails.
    void setSslMode(SslMode mode);
    SslMode sslMode() const { return m_sslMode; }

    void setUsername(const QString &username) { m_username = username; }
    void setPassword(const QString &password) { m_password = password; }
    void setApplicationName(const QString &name) { m_applicationName = name; }
    void setDisconnectedMode(bool on) { m_disconnectedMode = on; }
    bool disconnectedMode() const { return m_disconnectedMode; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

    bool connected() const { return m_conn != nullptr; }
    // Whether the current server connection is encrypted (false when closed).
    bool encrypted() const;
    void close();

    // Runs one statement with parameter values given as text (no value: SQL
    // null), declared to the server as `type` says. Connects first when
    // needed. The result holds every row; a failure raises an Error carrying
    // the server's primary message, or a connection-level message naming the
    // host.
    pg::Result execute(const QString &sql, const std::vector<std::optional<QString>> &params,
                       ParameterType type = ParameterType::Untyped);
    // The same with values already in UTF-8: libpq is handed each value's own
    // bytes, not a copy. A QByteArray ends in a NUL, as libpq wants of text.
    pg::Result executeUtf8(const QString &sql, const std::vector<std::optional<QByteArray>> &params,
                           ParameterType type = ParameterType::Untyped);

private:
    struct Attempt;
    class Use;
    void acquire();
    void release();
    void connect();
    pg::Conn startConnection(const QByteArray &hostAddress, const char *libpqSslMode) const;
    Attempt attempt(const QByteArray &hostAddress, const char *libpqSslMode);
    void describeFailure(Attempt &result, ConnStatusType phase) const;
    QString hostPortText() const;

    QString m_name;
    QString m_server;
    int m_port = 5432;
    QString m_database;
    QString m_username;
    QString m_password;
    QString m_applicationName;
    SslMode m_sslMode = SslMode::Require;
    bool m_disconnectedMode = false;
    std::chrono::milliseconds m_connectTimeout{15000};
    pg::Conn m_conn;
    int m_operations = 0;
};

} // namespace wifv
