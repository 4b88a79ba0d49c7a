/*
 * Polls the machine's network addresses on a timer and derives an on-line flag from them. Every
 * change of the enabled state or interval goes through restart, and each tick runs Check, which
 * calls OnChange only when the flag flips.
 */
#include "shell/NetDetector.h"

#include "platform/classes/Application.h"

#include <QNetworkInterface>
#include <QTimer>

QList<QHostAddress> GetLocalAddresses()
{
    return QNetworkInterface::allAddresses();
}

bool IsOnlineAddressList(const QList<QHostAddress> &Addresses)
{
    return std::any_of(Addresses.begin(), Addresses.end(), [](const QHostAddress &a) {
        return !a.isNull() && !a.isLoopback() && !a.isLinkLocal();
    });
}

TNetDetector::TNetDetector(QObject *Owner) : QObject(Owner), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, [this] { RunGuarded([this] { Check(); }); });
    restart();
}

TNetDetector::~TNetDetector()
{
    m_enabled = false;
    m_timer->stop();
}

void TNetDetector::SetEnabled(bool Value)
{
    if (Value == m_enabled)
        return;
    m_enabled = Value;
    restart();
}

void TNetDetector::SetInterval(int Value)
{
    if (Value == m_interval)
        return;
    m_interval = Value;
    restart();
}

void TNetDetector::restart()
{
    m_timer->stop();
    // Interval 0 means no polling; a QTimer started with 0 would fire on every pass of the event
    // loop.
    if (m_interval != 0 && m_enabled)
        m_timer->start(m_interval);
}

void TNetDetector::Check()
{
    const QList<QHostAddress> addresses = AddressSource ? AddressSource() : GetLocalAddresses();
    QStringList texts;
    for (const QHostAddress &a : addresses)
        texts << a.toString();
    m_addresses = texts.join(QLatin1Char(' '));
    // The address text and the flag are both updated before OnChange runs, so the handler reads
    // the new state.
    const bool was = m_online;
    m_online = IsOnlineAddressList(addresses);
    if (m_online != was && OnChange)
        OnChange(this);
}
