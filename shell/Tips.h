#pragma once

#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class TTips;

// Which picture the Tip of the Day window draws: one of the program's five icons
// (":/tips/TIPICON_..."), or the component's own Glyph.
enum TGlyphStyle { gsLightBulb, gsClown, gsHelp, gsArrow, gsTorch, gsCustom };

// The resource name of a style's icon; empty for gsCustom.
QString TipGlyphResource(TGlyphStyle Style);

// The picture area of the tip window: a white field with a black frame, the icon at (8, 8) and
// "Did you know..." beside it, drawn off-screen and copied in one go.
class TTipPaintBox : public QWidget
{
    Q_OBJECT
public:
    TTipPaintBox(TTips *Tips, QWidget *Parent);
    // What a paint draws, at the box's size.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    TTips *m_tips;
};

// The "Tip of the Day" window: stay-on-top, 337 x 266, centred on the screen; closing it by its
// Close button (or the window system) releases it.
class TDailyTip : public QDialog
{
    Q_OBJECT
public:
    TDailyTip(TTips *Tips, QWidget *Owner);

    QFrame *Bevel = nullptr;
    QFrame *LineBevel = nullptr;
    TTipPaintBox *PaintBox = nullptr;
    QLabel *TipLabel = nullptr;
    QCheckBox *CheckBox = nullptr;
    QPushButton *NextButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *HelpButton = nullptr;

public slots:
    // Escape closes the window as its Close button does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    friend class TTips;
    TTips *m_tips;
};

// The tip-of-the-day component: a list of tips, the index of the one shown, the picture and the
// "Show Tips on Startup" state; Execute shows its window (one at most).
class TTips : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int CurrentTip READ CurrentTip WRITE SetCurrentTip)
    Q_PROPERTY(QIcon Glyph READ Glyph WRITE SetGlyph)
    Q_PROPERTY(int GlyphStyle READ GlyphStyleValue WRITE SetGlyphStyleValue)
    Q_PROPERTY(QString RegParentKey READ RegParentKey WRITE SetRegParentKey)
    Q_PROPERTY(QString RegSubKey READ RegSubKey WRITE SetRegSubKey)
    Q_PROPERTY(bool ShowOnStartup READ ShowOnStartup WRITE SetShowOnStartup)
    Q_PROPERTY(QStringList Tips READ Tips WRITE SetTips)
    Q_PROPERTY(bool UseRegistry READ UseRegistry WRITE SetUseRegistry)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
public:
    explicit TTips(QObject *Owner = nullptr);
    ~TTips() override;

    int CurrentTip() const { return m_currentTip; }
    // A value past the last tip becomes 0 (unless the component is loading); an open window
    // shows the new tip (no text for a negative index).
    void SetCurrentTip(int Value);
    QIcon Glyph() const { return m_glyph; }
    // A given icon becomes the picture and GlyphStyle becomes gsCustom.
    void SetGlyph(const QIcon &Value);
    TGlyphStyle GlyphStyle() const { return m_glyphStyle; }
    void SetGlyphStyle(TGlyphStyle Value);
    QString RegParentKey() const { return m_regParentKey; }
    void SetRegParentKey(const QString &Value);
    QString RegSubKey() const { return m_regSubKey; }
    void SetRegSubKey(const QString &Value);
    bool ShowOnStartup() const { return m_showOnStartup; }
    void SetShowOnStartup(bool Value);
    QStringList Tips() const { return m_tips; }
    // Copies the lines; CurrentTip past the new last tip becomes the last index (-1 for none).
    void SetTips(const QStringList &Value);
    bool UseRegistry() const { return m_useRegistry; }
    void SetUseRegistry(bool Value);
    int HelpContext() const { return m_helpContext; }
    // An open window's F1 follows.
    void SetHelpContext(int Value);

    // The tip at CurrentTip; empty for an index that names no tip.
    QString CurrentTipText() const;

    // Reads the tips file: one tip per line (CR LF, LF or CR), an empty line an empty tip. False
    // (the list unchanged) when it cannot be read.
    bool LoadFromFile(const QString &FileName);
    // Appends the values of the subkey RegSubKey of RegParentKey (current user), in the order
    // the store lists them; nothing when the key cannot be opened.
    virtual void LoadFromRegistry();
    // Brings the open window to the front, or builds and shows one (not modally).
    virtual void Execute();
    void ShowTip() { Execute(); }
    // Marks the end of loading: with UseRegistry set the tips come from the registry.
    void Loaded();
    void SetLoading(bool Value) { m_loading = Value; }

    // The open window; nullptr while there is none.
    TDailyTip *Window() const { return m_window; }

    std::function<void(TTips *Sender)> OnNextTip;
    std::function<void(TTips *Sender)> OnCloseDialog;
    std::function<void(QDialog *Dialog)> OnShowDialog;

    // The window's buttons.
    void NextButtonClick();
    void CloseButtonClick();
    void HelpButtonClick();

private:
    friend class TDailyTip;
    int GlyphStyleValue() const { return m_glyphStyle; }
    void SetGlyphStyleValue(int Value) { SetGlyphStyle(TGlyphStyle(Value)); }
    void windowGone();

    int m_currentTip = -1;
    QIcon m_glyph;
    TGlyphStyle m_glyphStyle = gsLightBulb;
    QString m_regParentKey;
    QString m_regSubKey;
    bool m_showOnStartup = true;
    QStringList m_tips;
    bool m_useRegistry = false;
    int m_helpContext = 0;
    bool m_loading = false;
    QPointer<TDailyTip> m_window;
};
