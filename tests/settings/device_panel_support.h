#pragma once

// Shared pieces of the device parameter panel's tests: reaching the panel
// and its widgets inside the running station, recording and closing the
// modal message boxes it shows, and connecting it to a port by path.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "link/device_parameters.h"
#include "link/extra_serial_ports.h"
#include "link/link_manager.h"
#include "link/device_command_queue.h"
#include "settings/device_command_check.h"
#include "settings/link_controls.h"
#include "settings/view_settings_widget.h"

namespace DevicePanelTest {

inline ViewSettingsWidget *panel()
{
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<ViewSettingsWidget *>();
}

template<typename T = QWidget>
T *part(const char *name)
{
    return panel()->findChild<T *>(QLatin1String(name));
}

inline QLineEdit *edit(const char *name)
{
    return part<QLineEdit>(name);
}

inline QPushButton *button(const char *name)
{
    return part<QPushButton>(name);
}

// Whether the widget takes input as far as the panel is concerned (the
// panel's own visibility and dock do not matter).
inline bool enabledInPanel(const char *name)
{
    QWidget *widget = part<QWidget>(name);
    return widget && widget->isEnabledTo(panel());
}

inline int refreshPortList()
{
    return panel()->linkControls()->updateDeviceList();
}

// Whether a device command waits for its acknowledgement.
inline bool commandWaiting()
{
    return RTLSDisplayApplication::instance()->linkManager()->commands()->isWaiting();
}

// Refreshes the panel's port list and connects through its port box and
// connect button. Empty on success, else what went wrong.
inline QString connectPanelTo(const QString &path)
{
    refreshPortList();
    auto *box = part<QComboBox>("comPort");
    QStringList listed;
    for (int i = 0; i < box->count(); ++i)
        listed << box->itemText(i);
    const int index = box->findText(path);
    if (index < 0)
        return QStringLiteral("%1 is not listed: %2").arg(path, listed.join(QLatin1Char(',')));
    box->setCurrentIndex(index);
    if (!button("connect_pb")->isEnabled()
        || button("connect_pb")->text() != QLatin1String("Connect"))
        return QStringLiteral("connect button is %1 and reads %2")
            .arg(button("connect_pb")->isEnabled() ? "on" : "off", button("connect_pb")->text());
    button("connect_pb")->click();
    if (RTLSDisplayApplication::instance()->linkManager()->deviceParameters().connectedPortName
        != path)
        return QStringLiteral("connected to \"%1\" instead; listed: %2")
            .arg(RTLSDisplayApplication::instance()
                     ->linkManager()
                     ->deviceParameters()
                     .connectedPortName,
                 listed.join(QLatin1Char(',')));
    return QString();
}

inline void sendStateSignal(LinkManager::ConnectionState state)
{
    emit RTLSDisplayApplication::instance()->linkManager()->connectionStateChanged(state);
}

struct BoxSeen
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QStringList buttons;
    QWidget *parent;
};

// Closes every modal message box as soon as it is shown and records it.
// A question that offers `answer` (say QMessageBox::Yes) is answered with it
// and recorded among the questions instead.
class MessageBoxRecorder : public QObject
{
public:
    explicit MessageBoxRecorder(QMessageBox::StandardButton answer = QMessageBox::NoButton)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, answer] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QStringList buttons;
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            const BoxSeen seen{box->windowTitle(), box->text(), box->icon(), buttons,
                               box->parentWidget()};
            if (answer != QMessageBox::NoButton && box->button(answer)) {
                m_questions.append(seen);
                box->button(answer)->click();
                return;
            }
            m_seen.append(seen);
            box->done(0);
        });
        m_timer.start(10);
    }

    const QList<BoxSeen> &seen() const { return m_seen; }
    const QList<BoxSeen> &questions() const { return m_questions; }
    int count() const { return m_seen.size(); }
    QStringList texts() const
    {
        QStringList all;
        for (const BoxSeen &box : m_seen)
            all << box.title + QLatin1String(" / ") + box.text;
        return all;
    }
    void clear()
    {
        m_seen.clear();
        m_questions.clear();
    }

private:
    QTimer m_timer;
    QList<BoxSeen> m_seen;
    QList<BoxSeen> m_questions;
};

inline const QString kInputError
    = QStringLiteral("Input error, please check the correctness of the parameters");
inline const QString kNotResponding
    = QStringLiteral("The device is not responding, please try again!");
inline const QString kSetSuccess = QStringLiteral("Set Success!");
inline const QString kAcquired = QStringLiteral("Parameter acquisition succeeded");
inline const QString kFactoryQuestion = QStringLiteral("Reset the device to its factory settings?");
inline const QString kFactoryRestored
    = QStringLiteral("The device was reset to its factory settings. The values shown were read "
                     "from it again.");

} // namespace DevicePanelTest
