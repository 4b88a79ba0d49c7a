#include "shell/LocalizedFrame.h"

#include "platform/classes/Ownership.h"
#include "shell/BaseF.h"
#include "shell/QFormLocal.h"
#include "shell/QLocalSource.h"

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

TLocalizedFrame::~TLocalizedFrame() = default;

void TLocalizedFrame::Localize()
{
    TQCustomLanguageSource *source = FormLanguageSource();
    // Bound quietly, then translated from the frame's own section.
    auto handler = m_localizer->OnLanguageChanging;
    m_localizer->OnLanguageChanging = [](QObject *, int, bool &Allow) { Allow = false; };
    m_localizer->SetSource(source);
    m_localizer->OnLanguageChanging = handler;
    if (source && source->ActiveLanguage() > -1)
        m_localizer->LocalizeSection(objectName());
}
