#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

// The machine's addresses, from its network interfaces (a host-name lookup can block and gives
// a fixed loopback address on some systems).
QList<QHostAddress> GetLocalAddresses();
// On line: at least one address that is neither loopback nor link-local.
bool IsOnlineAddressList(const QList<QHostAddress> &Addresses);

// Checks on a timer whether the machine is on line and reports each change, both ways.
class TNetDetector : public QObject
{
    Q_OBJECT
public:
    // Enabled, 1000 ms, off line; the timer runs.
    explicit TNetDetector(QObject *Owner = nullptr);
    ~TNetDetector() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool Value);
    int Interval() const { return m_interval; }
    void SetInterval(int Value);
    bool Online() const { return m_online; }
    // The addresses found at the last check, separated by blanks.
    QString Addresses() const { return m_addresses; }

    // Raised when Online changed, either way; Sender is the detector.
    std::function<void(TNetDetector *Sender)> OnChange;
    // Where the addresses come from: GetLocalAddresses unless a test gives its own.
    std::function<QList<QHostAddress>()> AddressSource;

    // One check (what each timer tick runs); errors go to the application's handler.
    void Check();
    QTimer *Timer() const { return m_timer; }

private:
    void restart();

    bool m_enabled = true;
    int m_interval = 1000;
    bool m_online = false;
    QString m_addresses;
    QTimer *m_timer;
};
