#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class IImageSource;
class QEvent;
class QShortcutEvent;
class QWidget;
class TActionList;

// Action lists: named actions with execute and update handlers. Update handlers run whenever the
// application goes idle (the event loop is about to wait), for the lists of visible windows, so
// commands enable and check themselves from the program's state; a list may also be updated at
// once (UpdateActions).
//
// Actions are QActions and components of the form: the list is a named child of the form, its
// actions are named children of the list. Their shortcuts work while the focus is anywhere in the
// list's form (a child window's shortcuts only in that window).

class TAction : public QAction
{
    Q_OBJECT
public:
    TAction(TActionList *List, const QString &Name);

    TActionList *ActionList() const { return m_list; }
    QString Category() const { return m_category; }
    void SetCategory(const QString &Value) { m_category = Value; }
    // An index into the list's images; -1 none.
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int Value) { m_helpContext = Value; }

    // The command: the list's OnExecute, then (unless that handled it) the action's own.
    std::function<void(TAction *Sender)> OnExecute;
    // Sets the action's state: the list's OnUpdate, then (unless that handled it) the action's own.
    std::function<void(TAction *Sender)> OnUpdate;

    // Runs the command when the action is enabled; False when nothing handled it.
    bool Execute();
    // Runs the update handlers; False when there is none.
    bool Update();

    // Shows the image again (after the list's images changed).
    void RefreshImage();

protected:
    bool event(QEvent *Event) override;

private:
    using TListHandler = std::function<void(TAction *, bool &)>;
    // The list's handler, then (unless that handled it) the action's own.
    bool runHandlers(const TListHandler &ListHandler, const std::function<void(TAction *)> &OwnHandler);

    TActionList *m_list;
    QString m_category;
    int m_imageIndex = -1;
    int m_helpContext = 0;
};

class TActionList : public QObject
{
    Q_OBJECT
public:
    // Owner is the form (or frame) whose shortcuts and idle updates the list follows.
    TActionList(QObject *Owner, const QString &Name);
    ~TActionList() override;

    QList<TAction *> Actions() const;
    TAction *ActionByName(const QString &Name) const;
    // A new action with the given caption, shortcut and image.
    TAction *AddAction(const QString &Name, const QString &Caption, const QKeySequence &ShortCut = {},
                       int ImageIndex = -1);

    IImageSource *Images() const { return m_imagesIsObject && !m_imagesObject ? nullptr : m_images; }
    void SetImages(IImageSource *Value);

    // Suspended lists run neither updates nor commands.
    bool Suspended() const { return m_suspended; }
    void SetSuspended(bool Value) { m_suspended = Value; }

    // Before each action's own handler; setting Handled stops it.
    std::function<void(TAction *Action, bool &Handled)> OnExecute;
    std::function<void(TAction *Action, bool &Handled)> OnUpdate;

    // Runs the update handlers of every action.
    void UpdateActions();
    // Whether the window the list belongs to is shown (lists without a window always are).
    bool WindowVisible() const;

private:
    IImageSource *m_images = nullptr;
    QPointer<QObject> m_imagesObject;
    bool m_imagesIsObject = false;
    bool m_suspended = false;
};

// Runs the update handlers of every action list of a visible window, as the idle pass does.
void UpdateActionListsNow();

// Every command the user gives (an action or a bar item, by its key, a menu or a button) calls
// the handlers added here before it runs, so that a control can end what the user was doing in it
// (an edit in place) before the command acts. A handler lives as long as its Owner.
void AddCommandStartHandler(QObject *Owner, std::function<void()> Handler);
// Runs those handlers (actions and bar items do it when they are triggered).
void NotifyCommandStart();

// A key that several windows take (a child window inside the main window and the main window
// both have Ctrl+F4): the action of the window nearest the focus runs, as the class library lets
// the active child window answer before its frame. Answers whether one ran; actions and bar items
// call it for the shortcuts Qt finds ambiguous.
bool TriggerInnermostShortcut(const QShortcutEvent *Event);
// For the event handlers of actions: runs TriggerInnermostShortcut for an ambiguous shortcut
// event and answers True (the event is handled); False for any other event. When no window on
// the focus's way has the key, Receiver runs if its key works in every window.
bool HandleAmbiguousShortcut(QAction *Receiver, QEvent *Event);
