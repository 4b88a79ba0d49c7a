#pragma once

#include <QTabWidget>
#include <functional>

// A page control: tabs whose change the owner may refuse. OnChanging runs before the user moves to
// another page (by mouse, wheel or keyboard); setting AllowChange to False keeps the page.
// Changing the page by code asks nobody. OnChange runs after every change of the active page.
class TPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TPageControl(QWidget *Parent = nullptr);

    std::function<void(QObject *Sender, bool &AllowChange)> OnChanging;
    std::function<void(QObject *Sender)> OnChange;

    // -1 when no page is active.
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int Index) { setCurrentIndex(Index); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool AllowChange();
};
