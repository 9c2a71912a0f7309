// Coming back after a lost connection: a network port that went away (its server stopped or
// restarted, the network failed) is watched by trying to connect to it again, through the
// connection itself (module_connection::reconnect: the port counts as closed until a try has
// connected), every RETRY_MS for at most the time given. Once a connection is made
// the port is open again, with the line the link had (the link asks its server for it
// anew). Timer-driven: nothing waits.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "protocol/qt/module_connection.hpp"

namespace corvel {

class CConnectionRetry : public QObject {
    Q_OBJECT
public:
    static constexpr int RETRY_MS = 1000;
    static constexpr int GIVE_UP_MS = 10 * 60 * 1000;  // ten minutes, as a serial port's watch

    explicit CConnectionRetry(module_connection& connection, QObject* parent = nullptr);

    // Starts trying to open `name` again (a retry already running ends): the first attempt
    // RETRY_MS from now.
    void retry(const QString& name, int give_up_ms = GIVE_UP_MS);
    // Ends the retries without a signal; an attempt still connecting is closed.
    void stop();
    bool retrying() const { return running_; }
    // Attempts made so far.
    int attempts() const { return attempts_; }

signals:
    // The port is open again.
    void returned();
    // It did not come back in time (`reason`: why the last attempt failed); the retries end.
    void gave_up(const QString& reason);

private:
    void attempt();
    void on_failed(const QString& reason);

    module_connection& connection_;
    QTimer timer_;
    QElapsedTimer since_;
    QString name_;
    int give_up_ms_ = GIVE_UP_MS;
    int attempts_ = 0;
    bool running_ = false;
    bool waiting_ = false;  // an attempt is connecting
};

}  // namespace corvel
