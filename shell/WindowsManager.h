#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class TfmChild;

// The list of open child windows in the order they were first activated, and the active one.
// The main window makes the one global instance at start-up. Windows enter the list when they
// are activated and leave it when they close.
class TqdWindowsManager : public QObject
{
    Q_OBJECT
public:
    explicit TqdWindowsManager(QObject *Owner = nullptr);
    ~TqdWindowsManager() override;

    // Appends Window when it is not in the list, then makes it the active window.
    void AddWindow(TfmChild *Window);
    // Removes Window; when it was the active window there is none after.
    void RemoveWindow(TfmChild *Window);
    // Stores the active window; a window is focused and brought to the front.
    void SetActiveWindow(TfmChild *Window);
    TfmChild *ActiveWindow() const { return m_active; }

    int Count() const;
    TfmChild *Items(int Index) const;
    int IndexOf(const TfmChild *Window) const;

signals:
    // The list or the active window changed.
    void Changed();

private:
    void purge() const;

    mutable QList<QPointer<TfmChild>> m_windows;
    QPointer<TfmChild> m_active;
};

// The program's window manager; nullptr before the main window makes it.
extern TqdWindowsManager *WindowsManager;
