#pragma once

#include "platform/classes/Classes.h"

#include <QString>
#include <functional>

// The component that plays the kit's wave sounds: click sounds of the bit buttons and error
// sounds of the typed edits. Without an audio device nothing is heard and playing reports False.

// The folder of sound files, "Sounds/" from program start. A folder that is not absolute lies
// below the program's folder.
QString SoundFolder();
void SetSoundFolder(const QString &Folder);
// Where PlayFile looks for FileName: a name without folder is placed in the sound folder, a name
// without extension gets ".wav".
QString SoundFilePath(const QString &FileName);

// The resource folder of the program's own wave resources.
QString ProgramResourceModule();

class TsohoSound : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Async READ Async WRITE SetAsync)
public:
    explicit TsohoSound(QObject *Owner = nullptr);
    ~TsohoSound() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool Value) { m_enabled = Value; }
    // Off: playing returns when the sound has ended. On: it returns once the sound has started.
    bool Async() const { return m_async; }
    void SetAsync(bool Value) { m_async = Value; }

    // Plays a wave file (see SoundFilePath). False while disabled and for a missing file, else
    // the result of playing; OnSound is raised for every existing file.
    bool PlayFile(const QString &FileName);
    // Plays the wave resource ResourceName of a module, whose resources lie in the folder Module
    // (a resource path such as ":/sounds/", or a file-system folder). False while disabled and
    // for a missing resource; data that is no wave sound shows an error box
    // ("<Name>: Error play of WAV-resource!") and gives False. OnSound is raised after playing.
    bool PlayResource(const QString &Module, const QString &ResourceName);
    // PlayResource on the program's own resources.
    bool PlayProgramResource(const QString &ResourceName);

    std::function<void(TsohoSound *Sender)> OnSound;

private:
    bool play(const QString &Path);
    void raiseOnSound();

    bool m_enabled = true;
    bool m_async = false;
};

// The first sound component owned by Owner (searched through its children); nullptr when none
// or Owner is nullptr.
TsohoSound *FindSoundComponent(const QObject *Owner);
