#pragma once

#include <QStringList>
#include <QTreeWidget>

// The captions of a list's nodes, in order.
inline QStringList Captions(const QTreeWidget *List)
{
    QStringList out;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        out << List->topLevelItem(i)->text(0);
    return out;
}
