#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// Where a control keeps itself inside its parent: nowhere in particular, along an edge (taking
// the parent's full width or height), or over the whole client area.
enum TAlign : unsigned char { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A tip text beside a small bulb on a rounded, optionally shadowed background. With AutoSize the
// panel takes the size of its text.
class TInfoPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QColor BkColor READ BkColor WRITE SetBkColor)
    Q_PROPERTY(int GapBitmap READ GapBitmap WRITE SetGapBitmap)
    Q_PROPERTY(int GapText READ GapText WRITE SetGapText)
    Q_PROPERTY(int GapVertical READ GapVertical WRITE SetGapVertical)
    Q_PROPERTY(int Radius READ Radius WRITE SetRadius)
    Q_PROPERTY(bool Shadow READ Shadow WRITE SetShadow)
    Q_PROPERTY(int ShadowDepth READ ShadowDepth WRITE SetShadowDepth)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
public:
    explicit TInfoPanel(QWidget *Parent = nullptr);
    ~TInfoPanel() override;

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    // Fill of the rounded rectangle; the system's tooltip background by default.
    QColor BkColor() const { return m_bkColor; }
    void SetBkColor(const QColor &Value);
    // Space left of the icon (counted twice in the automatic width); negative values are ignored.
    int GapBitmap() const { return m_gapBitmap; }
    void SetGapBitmap(int Value);
    // Space between icon and text; negative values are ignored.
    int GapText() const { return m_gapText; }
    void SetGapText(int Value);
    // Space above and below the text in the automatic height; negative values are ignored.
    int GapVertical() const { return m_gapVertical; }
    void SetGapVertical(int Value);
    // Corner diameter; negative values are ignored.
    int Radius() const { return m_radius; }
    void SetRadius(int Value);
    bool Shadow() const { return m_shadow; }
    void SetShadow(bool Value);
    // Offset of the shadow; negative values are ignored.
    int ShadowDepth() const { return m_shadowDepth; }
    void SetShadowDepth(int Value);
    // When set the client area is not filled with Color first.
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);
    // Wraps the text at the right edge; takes effect at the next size or paint.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value) { m_wordWrap = Value; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value);
    // The client area's colour; the window colour by default.
    QColor Color() const { return m_color; }
    void SetColor(const QColor &Value);
    // With an alignment the panel keeps to that part of its parent, and AutoSize keeps its width.
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign Value);

    // The icon shown: "ENBL", or "DSBL" while the panel is disabled.
    const QPixmap &Icon() const { return m_icon; }
    // Where the caption goes: right of the icon and gaps, as wide and high as the text.
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QRect textRect(const QString &Text) const;
    int textFlags() const;
    void adjustToText();
    void alignInParent();
    void loadIcon();

    bool m_autoSize = true;
    QColor m_bkColor;
    int m_gapBitmap = 5;
    int m_gapText = 2;
    int m_gapVertical = 6;
    int m_radius = 10;
    bool m_shadow = false;
    int m_shadowDepth = 3;
    bool m_transparent = false;
    bool m_wordWrap = false;
    QString m_caption;
    QColor m_color;
    TAlign m_align = alNone;
    QPixmap m_icon;
    QObject *m_watchedParent = nullptr;
};
