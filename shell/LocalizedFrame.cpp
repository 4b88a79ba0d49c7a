#include "shell/LocalizedFrame.h"

#include "platform/classes/Ownership.h"
#include "shell/BaseF.h"
#include "shell/QFormLocal.h"

TLocalizedFrame::TLocalizedFrame(QWidget *Owner) : QFrame(Owner)
{
    SetOwnerKind(this, TOwnerKind::Frame);
    m_localizer = new TQFormLocalizer(this);
    m_localizer->setObjectName(QStringLiteral("Localizer"));
    // The same texts as a form's; a frame's own frames are theirs to translate.
    TStringList props({QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("Text"),
                       QStringLiteral("Lines"), QStringLiteral("Items"), QStringLiteral("Strings"),
                       QStringLiteral("Title"), QStringLiteral("Tabs")});
    m_localizer->SetPropNames(&props);
    TStringList dependencies({QStringLiteral("Caption=Action.Caption"), QStringLiteral("Hint=Action.Hint")});
    m_localizer->Dependencies()->Assign(&dependencies);
    m_localizer->SetSaveOptions({});
}

TLocalizedFrame::~TLocalizedFrame()
{
    // Handlers of the frame's controls are bound to the frame: cut them before QWidget's
    // destructor deletes the controls.
    DisconnectFromOwned(this);
}

void TLocalizedFrame::Localize()
{
    BindFormLocalizer(m_localizer, objectName());
}
