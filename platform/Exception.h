#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the program raises; forms catch it and show Message.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    ~Exception() override = default;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message)
    {
        m_message = message;
        m_utf8 = message.toUtf8();
    }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A bad index or a wrong use of a list or collection.
class EListError : public Exception
{
public:
    using Exception::Exception;
};

// A text that does not read as the value asked for (a number, a date).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be created or written.
class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be opened, read or written.
class EInOutError : public Exception
{
public:
    using Exception::Exception;
};
