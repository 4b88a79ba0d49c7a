#pragma once

#include <QtGlobal>
#include <initializer_list>

// A set of members of a small enumeration (values 0 to 31); member k is bit k of Bits(), as the
// class library's small sets are stored.
template <typename E>
class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            include(m);
    }
    static constexpr TEnumSet FromBits(quint32 bits)
    {
        TEnumSet s;
        s.m_bits = bits;
        return s;
    }
    constexpr bool contains(E m) const { return m_bits & Bit(m); }
    constexpr void include(E m) { m_bits |= Bit(m); }
    constexpr void exclude(E m) { m_bits &= ~Bit(m); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr quint32 Bits() const { return m_bits; }
    constexpr bool operator==(const TEnumSet &) const = default;

private:
    static constexpr quint32 Bit(E m) { return 1u << unsigned(m); }
    quint32 m_bits = 0;
};

// A set in the flag type that the property storage writes under the members' names, and back.
// The flag type's member k must be bit k, as the set's is.
template <typename Flags, typename E>
Flags ToStoredSet(TEnumSet<E> Set)
{
    return Flags::fromInt(typename Flags::Int(Set.Bits()));
}
template <typename E, typename Flags>
TEnumSet<E> FromStoredSet(Flags Stored)
{
    return TEnumSet<E>::FromBits(quint32(Stored.toInt()));
}
