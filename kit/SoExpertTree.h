#pragma once

#include "platform/classes/Classes.h"
#include "platform/classes/FontFit.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QStackedWidget>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class QPainter;

// The step list drawn down the left side of a step wizard: the steps as a small tree of coloured
// boxes with captions (first and last step at the outer level, the steps between them indented,
// lines joining them). The control keeps a page stack and up to four navigation buttons in step
// with the current step and asks OnChanging before a click or a button leaves the step.

// Asked before a click or a navigation button moves to NextPage; False keeps the current step.
// The handler may change NextPage. It is also asked while the mouse merely moves over another
// step (for the cursor), so it must answer without other side effects.
using TOnChanging = std::function<bool(QObject *Sender, int &NextPage)>;
// Raised after ItemIndex changed.
using TOnChange = std::function<void(QObject *Sender)>;

// A step's clickable area in client coordinates: left and top edges inside, right and bottom
// edges outside.
struct TStepRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Contains(const QPoint &P) const
    {
        return P.x() >= Left && P.x() < Right && P.y() >= Top && P.y() < Bottom;
    }
};

// The navigation button slots.
enum TExpertNavButton : int { nbFirst = 0, nbPrior = 1, nbNext = 2, nbLast = 3 };

class TsohoExpertTree : public QWidget, public IFontFitCaption
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(QStringList Items READ ItemList WRITE SetItemList)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QColor LineColor READ LineColor WRITE SetLineColor)
    Q_PROPERTY(QColor SelectedBoxColor READ SelectedBoxColor WRITE SetSelectedBoxColor)
    Q_PROPERTY(QColor BoxColor READ BoxColor WRITE SetBoxColor)
    Q_PROPERTY(int HorizontalSpace READ HorizontalSpace WRITE SetHorizontalSpace)
    Q_PROPERTY(int VerticalSpace READ VerticalSpace WRITE SetVerticalSpace)
    Q_PROPERTY(int BoxHeight READ BoxHeight WRITE SetBoxHeight)
    Q_PROPERTY(int BoxWidth READ BoxWidth WRITE SetBoxWidth)
    Q_PROPERTY(int LeftMargin READ LeftMargin WRITE SetLeftMargin)
    Q_PROPERTY(int TopMargin READ TopMargin WRITE SetTopMargin)
public:
    // 133 x 140 pixels, black, white captions in the default font, five sample steps.
    explicit TsohoExpertTree(QWidget *Parent = nullptr);
    ~TsohoExpertTree() override;

    QSize sizeHint() const override { return {133, 140}; }
    // The caption that needs the most room (in the bold font of the current step) against the
    // room the control leaves it right of its box, in its row.
    QSize CaptionTextSize() const override;
    QRect CaptionRect() const override;

    // The background; the captions are written in the widget's font and FontColor.
    QColor Color() const { return m_color; }
    void SetColor(const QColor &Value);
    QColor FontColor() const { return m_fontColor; }
    void SetFontColor(const QColor &Value);

    // One caption per step. Changing the list directly repaints nothing and leaves the buttons
    // alone (call update() after); SetItems does both.
    TStrings *Items() { return &m_items; }
    const TStrings *Items() const { return &m_items; }
    void SetItems(const TStrings *Value);
    QStringList ItemList() const { return m_items.List(); }
    void SetItemList(const QStringList &Value);

    // The current step; -1 means none. Values outside the steps and the current value are
    // ignored. Setting it asks no OnChanging; it raises OnChange unless the control is loading.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int Value);

    // Colours by index: 0 LineColor, 1 SelectedBoxColor, any other BoxColor.
    virtual void SetColorValue(int Index, const QColor &Value);
    virtual QColor GetColorValue(int Index) const;
    QColor LineColor() const { return GetColorValue(0); }
    void SetLineColor(const QColor &Value) { SetColorValue(0, Value); }
    QColor SelectedBoxColor() const { return GetColorValue(1); }
    void SetSelectedBoxColor(const QColor &Value) { SetColorValue(1, Value); }
    QColor BoxColor() const { return GetColorValue(2); }
    void SetBoxColor(const QColor &Value) { SetColorValue(2, Value); }

    // Metrics by index: 0 HorizontalSpace, 1 VerticalSpace, 2 BoxHeight, 3 BoxWidth,
    // 4 LeftMargin, any other TopMargin.
    virtual void SetMetric(int Index, int Value);
    virtual int GetMetric(int Index) const;
    int HorizontalSpace() const { return GetMetric(0); }
    void SetHorizontalSpace(int Value) { SetMetric(0, Value); }
    int VerticalSpace() const { return GetMetric(1); }
    void SetVerticalSpace(int Value) { SetMetric(1, Value); }
    int BoxHeight() const { return GetMetric(2); }
    void SetBoxHeight(int Value) { SetMetric(2, Value); }
    int BoxWidth() const { return GetMetric(3); }
    void SetBoxWidth(int Value) { SetMetric(3, Value); }
    int LeftMargin() const { return GetMetric(4); }
    void SetLeftMargin(int Value) { SetMetric(4, Value); }
    int TopMargin() const { return GetMetric(5); }
    void SetTopMargin(int Value) { SetMetric(5, Value); }

    // The page stack that shows the current step's page (not owned). It follows ItemIndex while
    // it has at least as many pages as there are steps.
    QStackedWidget *Notebook() const { return m_notebook; }
    virtual void SetNotebook(QStackedWidget *Value);
    // Replaces the page stack's pages by one empty page per step, named by the step's caption,
    // when their numbers differ (done by SetNotebook in design mode only).
    void SyncNotebookPages();

    // The navigation buttons (not owned): any control; its clicked signal moves the step and its
    // enabled state follows the position. A receiver of the button's clicked signal that was
    // connected after the button was linked runs after the step has moved. A destroyed button
    // leaves its slot.
    virtual void SetNavButton(int Index, QWidget *Button);
    virtual QWidget *GetNavButton(int Index) const;
    QWidget *FirstBtn() const { return GetNavButton(nbFirst); }
    void SetFirstBtn(QWidget *Value) { SetNavButton(nbFirst, Value); }
    QWidget *PriorBtn() const { return GetNavButton(nbPrior); }
    void SetPriorBtn(QWidget *Value) { SetNavButton(nbPrior, Value); }
    QWidget *NextBtn() const { return GetNavButton(nbNext); }
    void SetNextBtn(QWidget *Value) { SetNavButton(nbNext, Value); }
    QWidget *LastBtn() const { return GetNavButton(nbLast); }
    void SetLastBtn(QWidget *Value) { SetNavButton(nbLast, Value); }

    // First and Prior are enabled off the first step, Next and Last before the last step; all
    // four are disabled while there is no current step.
    virtual void UpdateNavButtons();
    // The move of a navigation button's click; the button's other receivers run as they are
    // connected.
    virtual void NavButtonClick(QObject *Sender);

    // The veto: whether the current step may be left for NewIndex (which OnChanging may change).
    // The buttons decide moves to the first, prior, last and next step (the later rule wins),
    // then OnChanging, which is not asked once a button refused.
    bool CanChangeTo(int &NewIndex);
    // The step under P (client coordinates) that a click may move to, or -1.
    int StepAtPoint(const QPoint &P);

    // The clickable areas of the steps, as the last paint left them (empty before the first).
    const std::vector<TStepRect> &StepRects() const { return m_stepRects; }

    TOnChanging OnChanging;
    TOnChange OnChange;

protected:
    // Paints step Index (its box and its caption) and stores its clickable area. Nothing for an
    // index outside the steps or before the first paint.
    virtual void DrawStep(QPainter &Canvas, int Index, bool Selected);
    // Brings the list of step areas to the number of steps.
    void SyncStepRects();
    void DoChange();

    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;

private slots:
    void navButtonClicked();

private:
    // One linked control: its click and destruction connections (one per control, also when it
    // stands in several slots).
    struct TNavLink {
        QObject *Button = nullptr;
        QMetaObject::Connection Click;
        QMetaObject::Connection Destroyed;
    };

    // The box column and the caption font of a step.
    int stepLeft(int Index) const;
    int stepTop(int Index) const;
    // Where a step's caption starts.
    int captionLeft(int Index) const;
    // The step whose caption reaches farthest to the right when it is current (-1: no steps).
    int widestStep() const;
    QFont captionFont(bool Selected) const;
    // The clickable area of a step as DrawStep stores it.
    TStepRect measuredStep(int Index, bool Selected) const;
    void linkButton(QWidget *Button);
    void unlinkButton(QObject *Button);
    void buttonDestroyed(QObject *Button);

    std::vector<TStepRect> m_stepRects;
    TStringList m_items;
    int m_itemIndex = 0;
    QColor m_color{0, 0, 0};
    QColor m_fontColor{255, 255, 255};
    std::array<QColor, 3> m_colors{QColor(255, 255, 255), QColor(0, 255, 0), QColor(128, 128, 128)};
    std::array<int, 6> m_metrics{4, 8, 17, 16, 4, 4};
    QPointer<QStackedWidget> m_notebook;
    std::array<QWidget *, 4> m_navButtons{};
    std::vector<TNavLink> m_links;
    bool m_handCursor = false;
};
