#pragma once

#include <QChar>
#include <QString>
#include <functional>

class QWidget;
class TCustomQueryBuilder;
class TQBListItem;

// Helpers the builder's page panels share.

// Text with every qualifier OldName (bare or in the identifier quotes Quote) that stands whole
// before a dot replaced by NewName, in one left-to-right pass. String literals, other names that
// merely end in OldName and later parts of a dotted name are left alone, so renaming a to ba turns
// a.x into ba.x but keeps data.x and 'a.x'.
QString QBRenameQualifier(const QString &Text, const QString &OldName, const QString &NewName, QChar Quote);

// The question box of the panels: Text, Yes and No, titled "Confirmation". True unless the answer
// is No.
bool QBConfirm(QWidget *Parent, const QString &Text);

// The query builder Widget lies on, or nullptr.
TCustomQueryBuilder *QBBuilderOf(const QWidget *Widget);

// The field a drag from the builder's work area carries (the focused line of its selected box);
// nullptr when Source is no work area or carries none.
TQBListItem *QBDraggedField(QWidget *Source);

// Runs Work from a menu command or an editor key: a failure is shown in the application's error box,
// as one that leaves an event handler is.
void QBRun(const std::function<void()> &Work);
