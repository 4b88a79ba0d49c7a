/*
 * Lets the user see and choose colours, either in a painted box that opens a colour dialog or in a
 * drop-down list of named entries. Both keep the stored TColor value and convert it to a QColor
 * only for drawing or for the dialog, so system colours follow the palette.
 */
#include "shell/ColorControls.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <memory>

TColorPaintBox::TColorPaintBox(QWidget *Parent) : QWidget(Parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(40, 16);
}

// An unchanged value returns early, so ColorChanged reports real changes only and a slot that sets
// the same colour again cannot loop.
void TColorPaintBox::SetColor(TColor Value)
{
    if (Value == m_color)
        return;
    m_color = Value;
    update();
    emit ColorChanged(Value);
}

bool TColorPaintBox::PaintBoxClick()
{
    // Holds the temporary dialog until the function returns; a shared ColorDialog is only borrowed
    // and never deleted here.
    std::unique_ptr<QColorDialog> own;
    QColorDialog *dialog = ColorDialog;
    if (!dialog) {
        own = std::make_unique<QColorDialog>(window());
        dialog = own.get();
    }
    dialog->setCurrentColor(ColorToQColor(m_color, palette()));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    SetColor(QColorToColor(dialog->currentColor()));
    return true;
}

void TColorPaintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(m_color, palette()));
    // The frame runs through the corners one pixel inside the edge.
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TColorPaintBox::mouseReleaseEvent(QMouseEvent *Event)
{
    // Releasing the button outside the box opens nothing, so a press can still be called off by
    // dragging away.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        PaintBoxClick();
    QWidget::mouseReleaseEvent(Event);
}

namespace {

// The numeric entries carry blue in the high byte and red in the low one: 0x808000 is Teal,
// 0x008080 Olive.
struct NamedColor {
    TColor color;
    const char *name;
};

// The list's entries, in the order shown.
constexpr NamedColor kColors[] = {
    {clDefault, "Default"},
    {clBlack, "Black"},
    {clMaroon, "Maroon"},
    {clGreen, "Green"},
    {0x008080, "Olive"},
    {clNavy, "Navy"},
    {0x800080, "Purple"},
    {0x808000, "Teal"},
    {0x808080, "Gray"},
    {clSilver, "Silver"},
    {clRed, "Red"},
    {0x00FF00, "Lime"},
    {clYellow, "Yellow"},
    {clBlue, "Blue"},
    {0xFF00FF, "Fuchsia"},
    {clAqua, "Aqua"},
    {clWhite, "White"},
    {clWindow, "Window"},
    {clWindowText, "Window Text"},
    {clHighlight, "Highlight"},
    {clHighlightText, "Highlight Text"},
    {clBtnFace, "Button Face"},
    {clBtnText, "Button Text"},
    {clGrayText, "Gray Text"},
    {clInfoBk, "Info Background"},
    {clInfoText, "Info Text"},
};

QIcon swatch(TColor Color, const QPalette &Palette)
{
    QPixmap pm(16, 12);
    if (Color == clDefault) {
        pm.fill(Qt::transparent);
    } else {
        pm.fill(ColorToQColor(Color, Palette));
        QPainter p(&pm);
        p.setPen(Palette.color(QPalette::WindowText));
        // drawRect paints one pixel beyond the given width and height, so a 15 by 11 rectangle
        // frames the 16 by 12 pixmap exactly.
        p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    }
    return QIcon(pm);
}

} // namespace

TColorComboBox::TColorComboBox(QWidget *Parent) : QComboBox(Parent)
{
    for (const NamedColor &c : kColors)
        addItem(swatch(c.color, palette()), QString::fromLatin1(c.name), QVariant::fromValue<quint32>(c.color));
    setCurrentIndex(0);
}

TColor TColorComboBox::ColorValue() const
{
    const QVariant v = currentData();
    return v.isValid() ? v.value<quint32>() : clDefault;
}

void TColorComboBox::SetColorValue(TColor Value)
{
    // The lookup uses quint32 because the constructor stored the entries as that type. Index 0 is
    // the default entry, so an unlisted colour reads back as clDefault.
    const int index = findData(QVariant::fromValue<quint32>(Value));
    setCurrentIndex(index >= 0 ? index : 0);
}
