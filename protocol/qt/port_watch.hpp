// Coming back after a replug: watches for a port that went away to come back, so that the
// window can open it again. Given the lost port's lasting name (its /dev/serial/by-id link,
// which names that one adapter, see comeback_path) or else its device, it looks every
// POLL_MS whether the name has gone and then is there again, for at most GIVE_UP_MS.
// Timer-driven: nothing waits. Whether a name is there is the platform's part
// (port_watch_linux.cpp: the file; port_watch_windows.cpp: a COM port the system lists).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

namespace corvel {

// Whether the port `path` is there now.
bool port_is_there(const QString& path);

class CPortWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int POLL_MS = 250;
    static constexpr int GIVE_UP_MS = 10 * 60 * 1000;  // ten minutes

    explicit CPortWatch(QObject* parent = nullptr);

    // Starts watching `path` (a watch already running ends). The name counts as back once it
    // has been seen missing and then names an existing file again (a symbolic link is
    // followed), so a device node the system has not removed yet is not taken for the
    // adapter's return.
    void watch(const QString& path, int give_up_ms = GIVE_UP_MS);
    // Ends the watch without a signal (the user closed the port, or chose another).
    void stop();

    bool watching() const { return timer_.isActive(); }

signals:
    // The adapter is back at `path`; the watch has ended.
    void returned(const QString& path);
    // It did not come back in time; the watch has ended.
    void gave_up(const QString& path);

private:
    void look();

    QTimer timer_;
    QElapsedTimer since_;
    QString path_;
    int give_up_ms_ = GIVE_UP_MS;
    bool seen_missing_ = false;
};

}  // namespace corvel
