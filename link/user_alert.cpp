#include "link/user_alert.h"

#include <QDebug>
#include <utility>

namespace {
UserAlertHandler &handlerSlot()
{
    static UserAlertHandler handler;
    return handler;
}
}

UserAlertHandler setUserAlertHandler(UserAlertHandler handler)
{
    return std::exchange(handlerSlot(), std::move(handler));
}

void showUserAlert(const UserAlert &alert)
{
    if (handlerSlot()) {
        handlerSlot()(alert);
        return;
    }
    qWarning().noquote() << alert.title << ":" << alert.text;
}
