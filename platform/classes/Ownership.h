#pragma once

#include <QList>
#include <QString>

class QObject;

// Component ownership on Qt widgets. A form owns every named object inside it, whatever panel
// holds it, down to the next form or frame inside it; a frame owns its own. So the owner of an
// object is its nearest ancestor marked as a form or a frame, and its component name is its
// objectName. Unnamed objects and Qt's own helper objects (names beginning with "qt_") are not
// components.

enum class TOwnerKind { None, Form, Frame };

// Marks Object as a form or a frame (or clears the mark with None).
void SetOwnerKind(QObject *Object, TOwnerKind Kind);
TOwnerKind OwnerKind(const QObject *Object);
inline bool IsComponentOwner(const QObject *Object) { return OwnerKind(Object) != TOwnerKind::None; }
inline bool IsFrame(const QObject *Object) { return OwnerKind(Object) == TOwnerKind::Frame; }

// True for a named object that is not one of Qt's helpers.
bool IsComponent(const QObject *Object);
// The nearest ancestor marked as a form or frame; nullptr when there is none.
QObject *ComponentOwner(const QObject *Object);
// The components Owner owns, in creation order (depth first through the panels that hold them);
// a nested form or frame is listed, its contents are not.
QList<QObject *> OwnedComponents(const QObject *Owner);
// The component of that name (compared without regard to case) that Owner owns, or nullptr.
QObject *FindOwnedComponent(const QObject *Owner, const QString &Name);

// Cuts every connection from the objects inside Owner (and from the application object) to
// Owner, handlers with Owner as their context included. A widget with such handlers calls it in
// its destructor (a base class's will do): QWidget's destructor clears the focus and deletes the
// children, which emit signals (focus changes, edits finished, tabs and items removed,
// destroyed()), before QObject's destructor cuts the connections, so without it they reach
// handlers of an object whose own part is gone.
void DisconnectFromOwned(QObject *Owner);
