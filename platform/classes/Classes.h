#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Small stand-ins for the component class library the program is written against: persistent
// objects with published properties, owned collections of items, components and string lists.
//
// Published properties are Qt meta-object properties. Plain persistent classes are gadgets: put
// Q_GADGET and then TW_GADGET in every descendant so that the storage sees its own properties.

#define TW_GADGET                                                                                   \
public:                                                                                            \
    const QMetaObject *metaObject() const override { return &staticMetaObject; }

class TPersistent
{
    Q_GADGET
public:
    TPersistent() = default;
    virtual ~TPersistent() = default;
    TPersistent(const TPersistent &) = delete;
    TPersistent &operator=(const TPersistent &) = delete;

    // The meta-object of the object's own class (its published properties).
    virtual const QMetaObject *metaObject() const { return &staticMetaObject; }
    // Copies the other object's state; the base refuses, as the class library does.
    virtual void Assign(const TPersistent *source);
    // The object that owns this one, or nullptr.
    virtual TPersistent *GetOwner() const { return nullptr; }
    virtual QString ClassName() const { return QString::fromLatin1(metaObject()->className()); }

protected:
    [[noreturn]] void AssignError(const TPersistent *source) const;
};

class TCollection;

class TCollectionItem : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    explicit TCollectionItem(TCollection *collection);
    ~TCollectionItem() override;

    TCollection *Collection() const { return m_collection; }
    // Moves the item into another collection (or out of any with nullptr).
    void SetCollection(TCollection *collection);
    int Index() const;
    void SetIndex(int index);
    int ID() const { return m_id; }
    TPersistent *GetOwner() const override;

    // Called by the collection after the item is made, while the full object exists; and before it
    // is freed, so that descendants can still reach their own overrides.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
    // Frees the item the way its collection does.
    void Free();

protected:
    // Tells the collection that this item changed.
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection *m_collection = nullptr;
    int m_id = 0;
};

class TCollection : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    using ItemFactory = std::function<TCollectionItem *(TCollection *)>;

    explicit TCollection(ItemFactory factory);
    template <class Item>
    static ItemFactory ItemClass()
    {
        return [](TCollection *c) -> TCollectionItem * { return new Item(c); };
    }
    ~TCollection() override;

    int Count() const { return int(m_items.size()); }
    TCollectionItem *Items(int index) const;
    TCollectionItem *Add();
    TCollectionItem *Insert(int index);
    void Delete(int index);
    virtual void Clear();
    int IndexOf(const TCollectionItem *item) const;
    TCollectionItem *FindItemID(int id) const;
    void Assign(const TPersistent *source) override;
    void BeginUpdate() { ++m_updateCount; }
    virtual void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // Raised after an item changes or the list changes (item nullptr: every item).
    std::function<void(TCollection *, TCollectionItem *)> OnUpdate;

    const std::vector<TCollectionItem *> &ItemList() const { return m_items; }

protected:
    virtual void Update(TCollectionItem *item);
    virtual void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem *item);
    void RemoveItem(TCollectionItem *item);
    void MoveItem(int from, int to);
    void CheckIndex(int index) const;

    ItemFactory m_factory;
    std::vector<TCollectionItem *> m_items;
    int m_nextId = 0;
    int m_updateCount = 0;
};

// A component: its owner frees it (QObject parent). Descendants publish with Q_PROPERTY.
class TComponent : public QObject
{
    Q_OBJECT
public:
    explicit TComponent(QObject *owner = nullptr) : QObject(owner) {}
    QObject *Owner() const { return parent(); }
};

// The string list with the class library's comma text.
class TStrings : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    int Count() const { return int(m_list.size()); }
    const QString &operator[](int index) const;
    QString Strings(int index) const { return (*this)[index]; }
    void SetStrings(int index, const QString &value);
    virtual int Add(const QString &s);
    void Insert(int index, const QString &s);
    void Delete(int index);
    virtual void Clear();
    int IndexOf(const QString &s) const;
    void AddStrings(const TStrings &other);
    void Assign(const TPersistent *source) override;

    // Lines of the form name=value: the name is the text before the first '=', compared without
    // regard to case; a line without '=' has no name.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString &name) const;
    QString Values(const QString &name) const;
    // Sets the value of the first line of that name, appending a line when there is none; an
    // empty value removes the line.
    void SetValues(const QString &name, const QString &value);

    // Items joined by commas; an item with a space, comma, quote or control character is quoted.
    QString CommaText() const;
    // Splits at commas and white space outside double quotes.
    void SetCommaText(const QString &text);
    // Items joined by line breaks, each followed by one.
    QString Text() const;
    void SetText(const QString &text);

    const QStringList &List() const { return m_list; }
    void SetList(const QStringList &list) { m_list = list; }

    static QString QuoteCommaItem(const QString &item);
    static QStringList SplitCommaText(const QString &text);

protected:
    QStringList m_list;
};

class TStringList : public TStrings
{
    Q_GADGET
    TW_GADGET
public:
    TStringList() = default;
    explicit TStringList(const QStringList &items) { m_list = items; }

    // Orders the lines without regard to case; equal lines keep their order.
    void Sort();
};

// A published event: the handling object and the name of its handler method.
struct TMethod {
    QPointer<QObject> Data;
    QByteArray Name;
    bool IsAssigned() const { return Data && !Name.isEmpty(); }
    bool operator==(const TMethod &other) const { return Data == other.Data && Name == other.Name; }
};
Q_DECLARE_METATYPE(TMethod)

// Reads an integer as the class library writes and reads them: decimal with an optional sign, or
// hexadecimal after "$" or "0x"; blanks around it are ignored. False for other text.
bool TryStrToInt64(const QString &S, qint64 &Value);
