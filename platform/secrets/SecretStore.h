#pragma once

#include "platform/Exception.h"

#include <QString>
#include <optional>

// Where passwords live: the desktop secret service when one answers, otherwise a file in the
// user's configuration folder that only the user can read. Never the registry store, logs or
// exports. TIDEWELL_SECRETS_FILE names the file and makes the file the store (tests use it).

class ESecretStoreError : public Exception
{
public:
    using Exception::Exception;
};

class SecretStore
{
public:
    enum class Backend { File, SecretService };

    static SecretStore &instance();

    // Raise ESecretStoreError when the store cannot be read or written (a file readable by
    // others is refused rather than trusted).
    void write(const QString &key, const QString &secret);
    std::optional<QString> read(const QString &key);
    void remove(const QString &key);

    Backend backend();
    QString fileName() const;

private:
    SecretStore() = default;
    Backend chooseBackend();
};
