/*
 * Sample classes for the storage tests, covering the property kinds that the storage code has to
 * tell apart. TSample gathers plain values, a set, a string list, a collection and a nested
 * object, while TSampleColumns offers a collection on a component. The storage reaches them
 * through Qt's meta-object, so the names in the Q_PROPERTY lines are the names the tests look for
 * in the registry.
 */
#pragma once

#include "model/StoringClasses.h"

#include <QObject>

class TSampleItem : public TCollectionItem
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(int Value MEMBER Value)
public:
    using TCollectionItem::TCollectionItem;
    QString Caption;
    int Value = 0;
};

class TSampleItems : public TCollection
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(bool Sorted MEMBER Sorted)
public:
    // Tells the base which item class to create. The casts in Add and Item are unchecked and rely
    // on this.
    TSampleItems() : TCollection(ItemClass<TSampleItem>()) {}
    TSampleItem *Add() { return static_cast<TSampleItem *>(TCollection::Add()); }
    TSampleItem *Item(int i) const { return static_cast<TSampleItem *>(Items(i)); }
    bool Sorted = false;
};

class TSampleNested : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Path MEMBER Path)
public:
    QString Path;
};

class TSample : public TRegStoringPersistent
{
    Q_GADGET
    TW_GADGET
public:
    // Member names are stored as text, so renaming one makes values saved earlier unreadable.
    enum TSampleKind { skNone, skOne, skTwo };
    Q_ENUM(TSampleKind)
    enum TOption { opBold = 1, opItalic = 2, opUnderline = 4 };
    // The options are separate bits and can be combined: bold with underline is 1 | 4 = 5.
    Q_DECLARE_FLAGS(TOptions, TOption)
    Q_FLAG(TOptions)

private:
    // Names, Items and Nested have no WRITE part, so loading must fill the object behind the
    // pointer instead of assigning a new one.
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QChar Letter MEMBER Letter)
    Q_PROPERTY(TSampleKind Kind MEMBER Kind)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QString Title MEMBER Title)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(TOptions Options READ options WRITE setOptions)
    Q_PROPERTY(TStringList *Names READ names)
    Q_PROPERTY(QStringList Tags MEMBER Tags)
    Q_PROPERTY(TSampleItems *Items READ items)
    Q_PROPERTY(TSampleNested *Nested READ nested)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(QVariant Extra MEMBER Extra)
    Q_PROPERTY(int Fragile READ fragile WRITE setFragile)
    Q_PROPERTY(TMethod OnPing MEMBER OnPing)

public:
    int Count = 0;
    QChar Letter;
    TSampleKind Kind = skNone;
    bool Flag = false;
    double Ratio = 0;
    QString Title;
    QString Password;
    TOptions Options;
    TStringList Names;
    QStringList Tags;
    TSampleItems Items;
    TSampleNested Nested;
    qint64 Big = 0;
    QVariant Extra;
    int FragileValue = 0;
    // Makes both reading and writing the Fragile property throw. Tests set FragileValue directly,
    // which avoids the setter.
    bool ThrowOnFragile = false;
    TMethod OnPing;

    TOptions options() const { return Options; }
    void setOptions(TOptions o) { Options = o; }
    // Points into this object, which keeps ownership; the pointer is valid only as long as the
    // object lives.
    TStringList *names() { return &Names; }
    TSampleItems *items() { return &Items; }
    TSampleNested *nested() { return &Nested; }
    int fragile() const
    {
        if (ThrowOnFragile)
            throw Exception(QStringLiteral("fragile"));
        return FragileValue;
    }
    void setFragile(int v)
    {
        if (ThrowOnFragile)
            throw Exception(QStringLiteral("fragile"));
        FragileValue = v;
    }
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TSample::TOptions)

// An object that handles events by name.
class TSampleHandler : public QObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method in the meta-object, so it can be found from the stored text
    // HandlePing.
    Q_INVOKABLE void HandlePing() { ++pings; }
    int pings = 0;
};

// A component whose published collection is the "Columns" of a list window.
class TSampleColumns : public TRegStoringComponent
{
    Q_OBJECT
    Q_PROPERTY(TSampleItems *Columns READ columns)
    Q_PROPERTY(QString Caption MEMBER Caption)
public:
    using TRegStoringComponent::TRegStoringComponent;
    TSampleItems *columns() { return &Columns; }
    TSampleItems Columns;
    QString Caption;
};
