#pragma once

#include <QLabel>

class QMovie;

// A small animation control in place of the system's common animations: it plays one of the
// program's own animations (frames in the resources) in a label.

// The animations; the ordinals are those callers pass (the find-folder animation is 1, the
// file-copy one 5: 32 frames, 0 to 31).
enum TCommonAVI : int { aviNone = 0, aviFindFolder = 1, aviCopyFile = 5 };

class TAnimate : public QLabel
{
    Q_OBJECT
public:
    explicit TAnimate(QWidget *Parent = nullptr);
    ~TAnimate() override;

    // With AutoSize the control takes the size of the animation's frames.
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    // Selects an animation (aviNone: none); the control stops first.
    TCommonAVI CommonAVI() const { return m_commonAVI; }
    void SetCommonAVI(TCommonAVI Value);
    // Plays (in a loop) or stops the animation; nothing plays without one.
    bool Active() const;
    void SetActive(bool Value);

    // The frame size of the selected animation (empty without one) and its frame count.
    QSize FrameSize() const;
    int FrameCount() const;
    QMovie *Movie() const { return m_movie; }

private:
    void fitSize();

    QMovie *m_movie = nullptr;
    TCommonAVI m_commonAVI = aviNone;
    bool m_autoSize = false;
};

// The resource file of an animation; empty for aviNone and ordinals without frames.
QString CommonAVIFile(TCommonAVI Animation);
