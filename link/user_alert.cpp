/*
 * Keeps the alert handler in a function-local static, which is constructed on first use, so a
 * handler can be installed even during static initialisation.
 */
#include "link/user_alert.h"

#include <QDebug>
#include <utility>
#include "link/link_logging.h"

namespace {
UserAlertHandler &handlerSlot()
{
    static UserAlertHandler handler;
    return handler;
}
} // namespace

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
    qCWarning(lcLink).noquote() << alert.title << ":" << alert.text;
}
