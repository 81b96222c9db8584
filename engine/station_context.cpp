/*
 * Keeps one process-wide pointer to the current context, through which the static functions reach
 * the objects registered with it. Work handed to connectReady() before readiness waits for
 * ready(); after it, the work goes to its receiver without the signal. With no context, the
 * lookups return null and connectReady() drops the request.
 */
#include "engine/station_context.h"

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
    // Destroying a context that a newer one has replaced must leave the newer one current.
    if (g_context == this)
        g_context = nullptr;
}

StationContext *StationContext::instance()
{
    return g_context;
}

void StationContext::connectReady(QObject *receiver, std::function<void()> slot,
                                  Qt::ConnectionType type)
{
    StationContext *context = g_context;
    if (!context || !receiver || !slot)
        return;

    if (context->m_ready) {
        // Direct when the receiver lives in this thread (automatic type),
        // otherwise through its event loop, as a signal would.
        QMetaObject::invokeMethod(receiver, std::move(slot), type);
        return;
    }
    QObject::connect(context, &StationContext::ready, receiver, std::move(slot), type);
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

MqttPublisher *StationContext::publisher()
{
    return g_context ? g_context->m_publisher : nullptr;
}

void StationContext::makeReady()
{
    // Set before the signal, so a slot that calls connectReady() during the emission takes the
    // immediate path; a connection made during an emission is not called by it.
    m_ready = true;
    emit ready();
}
