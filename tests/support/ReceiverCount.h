#pragma once

#include <QObject>

// How many connections a signal of sender has, for checks that a binding connects only once.
// QObject::receivers() is protected; a pointer to it taken through a subclass is not.
inline int receiverCount(const QObject *sender, const char *signal)
{
    struct Peek : QObject
    {
        static int count(const QObject *object, const char *signature)
        {
            return (object->*(&Peek::receivers))(signature);
        }
    };
    return Peek::count(sender, signal);
}
