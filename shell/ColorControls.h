#pragma once

#include "platform/classes/Graphics.h"

#include <QComboBox>
#include <QWidget>
#include <functional>

// The colour controls of the option dialogs: a box that shows one colour and lets the user pick
// another, and a drop-down list of named colours. Both hold colours in their stored encoding (an
// RGB value or a system colour), so a colour the user leaves alone is written back unchanged.

// "No colour chosen": the entry of a colour list that stands for the list's default. It is no
// colour a setting holds, so a list showing it leaves its setting unchanged.
inline constexpr TColor clDefault = 0x20000000;

// A colour filled inside a one-pixel frame; a click opens the colour dialog on the colour and
// takes the colour chosen there.
class TColorPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TColorPaintBox(QWidget *Parent = nullptr);

    TColor Color() const { return m_color; }
    void SetColor(TColor Value);

    // The dialog a click opens (shared by the boxes of a form); without one a dialog of the box's
    // own is made for the click.
    class QColorDialog *ColorDialog = nullptr;

    // Opens the colour dialog on the colour; True when the user confirmed (the box then holds the
    // chosen colour).
    bool PaintBoxClick();

signals:
    void ColorChanged(TColor Color);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    TColor m_color = clWhite;
};

// A list of the named colours (the sixteen basic colours and the common system colours) with the
// default entry first.
class TColorComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorComboBox(QWidget *Parent = nullptr);

    // The colour of the selected entry; clDefault for the default entry.
    TColor ColorValue() const;
    // Selects the entry of Value; a colour that has none selects the default entry.
    void SetColorValue(TColor Value);
    bool DefaultSelected() const { return ColorValue() == clDefault; }
};
