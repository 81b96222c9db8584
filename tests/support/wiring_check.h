#pragma once

#include <QMetaType>
#include <QObject>

#include <functional>

// Answers whether a typed connection from sender's signal to receiver's slot
// exists. disconnect() tells whether it did; the connection is made again at
// once, so later test rows see the station as it was.
using WiringCheck = std::function<bool()>;
Q_DECLARE_METATYPE(WiringCheck)

template<typename Sender, typename Signal, typename Receiver, typename Slot>
WiringCheck typedConnection(Sender *sender, Signal signal, Receiver *receiver, Slot slot)
{
    return [=] {
        if (!sender || !receiver || !QObject::disconnect(sender, signal, receiver, slot))
            return false;
        QObject::connect(sender, signal, receiver, slot);
        return true;
    };
}
