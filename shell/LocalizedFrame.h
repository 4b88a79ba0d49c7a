#pragma once

#include <QFrame>

class TQFormLocalizer;

// A frame that carries its own localizer: its captions, hints and menu texts are translated from
// the active language under the frame's name, as a form's are under the form's. It owns its
// components (Ownership.h), so the form around it sees it as one frame.
//
// Descendants build their controls in their constructor and then call Localize(), which binds
// the localizer to the program's language source and translates the frame when a language is
// active; later language changes reach the frame by themselves.
class TLocalizedFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TLocalizedFrame(QWidget *Owner = nullptr);
    ~TLocalizedFrame() override;

    TQFormLocalizer *Localizer() const { return m_localizer; }
    void Localize();

private:
    TQFormLocalizer *m_localizer = nullptr;
};
