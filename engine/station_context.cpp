#include "engine/station_context.h"

#include <QMetaMethod>
#include <QMetaObject>

namespace {
StationContext *g_context = nullptr;
}

StationContext::StationContext(QObject *parent)
    : QObject(parent)
{
    g_context = this;
}

StationContext::~StationContext()
{
    if (g_context == this)
        g_context = nullptr;
}

StationContext *StationContext::instance()
{
    return g_context;
}

void StationContext::connectReady(QObject *receiver, const char *member, Qt::ConnectionType type)
{
    StationContext *context = g_context;
    if (!context || !receiver)
        return;

    const QByteArray signature = QMetaObject::normalizedSignature(member);
    const int index = receiver->metaObject()->indexOfMethod(signature.constData());
    const QMetaMethod method = index >= 0 ? receiver->metaObject()->method(index) : QMetaMethod();

    if (context->m_ready && method.isValid()) {
        method.invoke(receiver, type);
        return;
    }
    // An invalid method makes the connection fail with the toolkit's own
    // warning; nothing is ever invoked then.
    const QMetaMethod readySignal = QMetaMethod::fromSignal(&StationContext::ready);
    QObject::connect(context, readySignal, receiver, method, type);
}

SerialConnection *StationContext::serialConnection()
{
    return g_context ? g_context->m_serial : nullptr;
}

RTLSClient *StationContext::client()
{
    return g_context ? g_context->m_client : nullptr;
}

ViewSettings *StationContext::viewSettings()
{
    return g_context ? g_context->m_viewSettings : nullptr;
}

void StationContext::makeReady()
{
    m_ready = true;
    emit ready();
}
