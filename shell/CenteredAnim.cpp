/*
 * Sets up an animation control in order: lifetime, frames, place, playback.
 */
#include "shell/CenteredAnim.h"

#include "kit/SoGraph.h"

TAnimate *CreateCenteredAnimation(QObject *Owner, QWidget *Parent, TCommonAVI Animation)
{
    auto *animation = new TAnimate(Parent);
    // The animation is the connection's context, so if Parent frees it first, Owner's end deletes
    // nothing twice.
    if (Owner && Owner != Parent)
        QObject::connect(Owner, &QObject::destroyed, animation, [animation] { delete animation; });
    animation->SetAutoSize(true);
    animation->SetCommonAVI(Animation);
    const QRect client = Parent ? Parent->rect() : QRect();
    // Needs the frame size, so it follows SetCommonAVI.
    animation->move(CenterLeftInRect(client, animation->width()), CenterTopInRect(client, animation->height()));
    animation->show();
    animation->SetActive(true);
    return animation;
}
