#include "shell/WindowsManager.h"

#include "shell/ChildF.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TqdWindowsManager *WindowsManager = nullptr;

TqdWindowsManager::TqdWindowsManager(QObject *Owner) : QObject(Owner)
{
    if (!WindowsManager)
        WindowsManager = this;
}

TqdWindowsManager::~TqdWindowsManager()
{
    if (WindowsManager == this)
        WindowsManager = nullptr;
}

void TqdWindowsManager::purge() const
{
    // A window freed without closing leaves no stale entry behind.
    m_windows.removeAll(QPointer<TfmChild>());
}

void TqdWindowsManager::AddWindow(TfmChild *Window)
{
    if (!Window)
        return;
    if (IndexOf(Window) < 0) {
        m_windows.append(Window);
        emit Changed();
    }
    SetActiveWindow(Window);
}

void TqdWindowsManager::RemoveWindow(TfmChild *Window)
{
    const int index = IndexOf(Window);
    if (index >= 0)
        m_windows.removeAt(index);
    if (m_active == Window)
        m_active = nullptr;
    if (index >= 0)
        emit Changed();
}

void TqdWindowsManager::SetActiveWindow(TfmChild *Window)
{
    const bool changed = m_active != Window;
    m_active = Window;
    if (Window)
        Window->BringToFront();
    if (changed)
        emit Changed();
}

int TqdWindowsManager::Count() const
{
    purge();
    return int(m_windows.size());
}

TfmChild *TqdWindowsManager::Items(int Index) const
{
    purge();
    return Index >= 0 && Index < m_windows.size() ? m_windows.at(Index).data() : nullptr;
}

int TqdWindowsManager::IndexOf(const TfmChild *Window) const
{
    purge();
    for (int i = 0; i < m_windows.size(); ++i)
        if (m_windows.at(i) == Window)
            return i;
    return -1;
}
