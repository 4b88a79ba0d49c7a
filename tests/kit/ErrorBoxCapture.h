#pragma once

#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"

#include <QString>
#include <QStringList>

namespace kitfixtures {

// While it lives, what the application object would show in its error box is collected in Into
// instead; then the kit's box is put back. The box is process-wide: left empty, a later test of the
// same run would see no box for an error.
class ErrorBoxCapture
{
public:
    explicit ErrorBoxCapture(QStringList &Into)
    {
        SetApplicationErrorBox([&Into](const QString &Message) { Into << Message; });
    }
    ~ErrorBoxCapture() { SetApplicationErrorBox(&ShowErrorBox); }
    ErrorBoxCapture(const ErrorBoxCapture &) = delete;
    ErrorBoxCapture &operator=(const ErrorBoxCapture &) = delete;
};

} // namespace kitfixtures
