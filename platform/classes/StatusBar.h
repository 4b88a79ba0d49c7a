#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QLabel;

// The class library's status bar: a row of text panels along the bottom of a window, each of a
// given width in pixels; the last one reaches to the bar's right edge.
class TStatusBar : public QFrame
{
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *Parent = nullptr);

    // Appends a panel; answers its index.
    int AddPanel(int Width);
    int PanelCount() const { return int(m_panels.size()); }
    int PanelWidth(int Index) const;
    void SetPanelWidth(int Index, int Width);
    // An index past the panels reads as empty and writes nowhere.
    QString PanelText(int Index) const;
    void SetPanelText(int Index, const QString &Text);

private:
    void Arrange();

    QList<QLabel *> m_panels;
    QList<int> m_widths;
};
