#pragma once

// Small value types of the class library's windowed controls.

// The frame drawn around a control's client area.
enum TBorderStyle : unsigned char { bsNone, bsSingle };

// Which scroll bars a control shows.
enum TScrollStyle : unsigned char { ssNone, ssHorizontal, ssVertical, ssBoth };

// Horizontal placement of text in a control or cell.
enum TAlignment : unsigned char { taLeftJustify, taRightJustify, taCenter };

// The state of a check box: off, on, or the third (grayed) state.
enum TCheckBoxState : unsigned char { cbUnchecked, cbChecked, cbGrayed };

// The reading order of a control's text and the side its layout starts from.
enum TBiDiMode : unsigned char { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
