#pragma once

#include <QObject>

// Small value types of the class library's windowed controls.

// Types that settings store by their members' names live in a namespace the property storage
// reads; a published property names them qualified (ControlTypes::TWindowState).
namespace ControlTypes {
Q_NAMESPACE

// The frame drawn around a control's client area.
enum TBorderStyle : unsigned char { bsNone, bsSingle };
Q_ENUM_NS(TBorderStyle)

// How a window is shown.
enum TWindowState : unsigned char { wsNormal, wsMinimized, wsMaximized };
Q_ENUM_NS(TWindowState)
} // namespace ControlTypes

using ControlTypes::TBorderStyle;
using enum ControlTypes::TBorderStyle;
using ControlTypes::TWindowState;
using enum ControlTypes::TWindowState;

// Which scroll bars a control shows.
enum TScrollStyle : unsigned char { ssNone, ssHorizontal, ssVertical, ssBoth };

// Horizontal placement of text in a control or cell.
enum TAlignment : unsigned char { taLeftJustify, taRightJustify, taCenter };

// The state of a check box: off, on, or the third (grayed) state.
enum TCheckBoxState : unsigned char { cbUnchecked, cbChecked, cbGrayed };

// The reading order of a control's text and the side its layout starts from.
enum TBiDiMode : unsigned char { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
