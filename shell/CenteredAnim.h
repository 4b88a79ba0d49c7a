#pragma once

#include "platform/animate/Animate.h"

// Makes the animation control for Animation on Parent, freed with Owner, sized to its frames,
// centred in Parent's client area (a parent narrower or lower than the frames gives a negative
// left or top: the animation is clipped), and playing.
TAnimate *CreateCenteredAnimation(QObject *Owner, QWidget *Parent, TCommonAVI Animation);
