#pragma once

#include <QTabWidget>
#include <functional>

// A page control: tabs whose change the owner may refuse. OnChanging runs before the user moves to
// another page (by mouse, wheel or keyboard); setting AllowChange to False keeps the page.
// Changing the page by code asks nobody. OnChange runs after every change of the active page.
// An exception in OnChanging is shown in the error box and keeps the page.
class TPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TPageControl(QWidget *Parent = nullptr);

    std::function<void(QObject *Sender, bool &AllowChange)> OnChanging;
    std::function<void(QObject *Sender)> OnChange;

    // -1 when no page is active.
    int ActivePageIndex() const { return currentIndex(); }
    // While OnChanging runs: the page about to be shown (-1 when the wheel or a key would not
    // move to another page).
    int NewPageIndex() const { return m_newIndex; }
    void SetActivePageIndex(int Index) { setCurrentIndex(Index); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool AllowChange(int NewIndex);
    // The visible, enabled page Step pages away from the current one, wrapping when Wrap.
    int StepIndex(int Step, bool Wrap) const;

    int m_newIndex = -1;
};
