#include "settings/link_controls.h"
#include "ui_system_tab.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpressionValidator>
#include <QTcpServer>
#include <QTimer>

#include "link/connect_button.h"
#include "link/listening_port.h"
#include "settings/device_port_refresh.h"
#include "settings/panel_message.h"
#include "settings/settings_logging.h"
#include "settings/view_settings_widget.h"

namespace {

const int kPortRefreshIntervalMs = 1000;

// The IPv4 addresses among `addresses`, network addresses before loopback
// ones, each once.
QStringList localIpv4Addresses(const QList<QHostAddress> &addresses)
{
    QStringList network;
    QStringList loopback;
    for (const QHostAddress &address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QStringList &list = address.isLoopback() ? loopback : network;
        if (!list.contains(address.toString()))
            list << address.toString();
    }
    return network + loopback;
}

} // namespace

LinkControls::LinkControls(Ui::SystemTab *ui, QWidget *panel, LinkManager *link)
    : PanelPart(panel)
    , ui(ui)
    , m_link(link)
{
    // A port number cannot be typed with more than five digits.
    ui->tcp_port->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), this));
    listListenAddresses();

    connect(ui->connect_pb, &QAbstractButton::clicked, this, &LinkControls::connectButtonClicked);
    connect(ui->socket_pb, &QAbstractButton::clicked, this, &LinkControls::on_socket_pb_clicked);
    ui->connect_pb->setEnabled(true);
    ui->comPort->setEnabled(true);
}

void LinkControls::listListenAddresses()
{
    // Every IPv4 address of the PC, the network ones first: a device can
    // reach the listener on any of them.
    ui->ip_address->addItems(localIpv4Addresses(QNetworkInterface::allAddresses()));
    ui->ip_address->setToolTip(
        ViewSettingsWidget::tr("The listener accepts connections on all of these addresses."));
}

void LinkControls::start()
{
    if (m_link)
        connect(m_link, &LinkManager::connectionStateChanged, this,
                &LinkControls::connectionStateChanged);
    // The shown list starts empty, so the first refresh fills comPort with
    // every port the connection manager offers.
    updateDeviceList();
    if (m_link)
        m_shownPorts = m_link->portNames();

    m_portRefreshTimer = new QTimer(this);
    m_portRefreshTimer->setInterval(kPortRefreshIntervalMs);
    connect(m_portRefreshTimer, &QTimer::timeout, this, &LinkControls::updateDeviceList);
    m_portRefreshTimer->start();

    connectionStateChanged(linkState());
}

LinkManager::ConnectionState LinkControls::linkState() const
{
    return m_link ? m_link->connectionState() : LinkManager::Disconnected;
}

void LinkControls::connectionStateChanged(LinkManager::ConnectionState state)
{
    const QString caption = connectButtonText(state);
    if (!caption.isNull())
        ui->connect_pb->setText(caption);
    setPortChoiceEnabled(linkIsDown(state));
    ui->socket_pb->setEnabled(linkIsDown(state));
}

void LinkControls::setPortChoiceEnabled(bool enabled)
{
    // The "COM" caption greys with its box, and comes back with it.
    ui->label_16->setEnabled(enabled);
    ui->comPort->setEnabled(enabled);
}

void LinkControls::serialError()
{
    ui->connect_pb->setEnabled(false);
    setPortChoiceEnabled(false);
}

int LinkControls::updateDeviceList()
{
    if (!m_link)
        return ui->comPort->count();

    m_link->refreshPortList();
    const QStringList fetchedPorts = m_link->portNames();
    const QString connectedPort = m_link->deviceParameters().connectedPortName;

    // Only a change in the number of ports refreshes the box.
    if (fetchedPorts.size() != m_shownPorts.size()) {
        const bool boxWasEmpty = ui->comPort->count() == 0;
        m_shownPorts = fetchedPorts;
        ui->comPort->clear();
        ui->comPort->addItems(m_shownPorts);
        // Ports are back after a time without any: they can be chosen again.
        if (DevicePortRefresh::portBoxComesBack(boxWasEmpty, ui->comPort->count(), connectedPort,
                                                linkState()))
            setPortChoiceEnabled(true);
    }

    const int count = ui->comPort->count();
    switch (DevicePortRefresh::actionFor(count, fetchedPorts, connectedPort)) {
    case DevicePortRefresh::Action::KeepLink:
        break;
    case DevicePortRefresh::Action::SwitchOffPortBox:
        // No port and nothing in use: there is no connection to close.
        setPortChoiceEnabled(false);
        break;
    case DevicePortRefresh::Action::CloseVanishedPort:
        qCDebug(lcSettings) << "close serial port";
        setPortChoiceEnabled(false);
        // Its Disconnected switches the box and its caption on again.
        m_link->closeConnection();
        m_link->deviceParameters().connectedPortName.clear();
        break;
    }
    return count;
}

void LinkControls::connectButtonClicked()
{
    if (!m_link)
        return;
    const int index = ui->comPort->currentIndex();
    if (pressConnectButton(*m_link, m_link->connectionState(), index) < 0)
        qCDebug(lcSettings).noquote() << QStringLiteral("no serial port at index %1").arg(index);
}

bool LinkControls::connectToPort(const QString &portName)
{
    updateDeviceList();
    const int index = ui->comPort->findText(portName);
    if (index < 0)
        return false;
    ui->comPort->setCurrentIndex(index);
    ui->connect_pb->click();
    return true;
}

bool LinkControls::listenOnTcpPort(quint16 port, QString *error)
{
    if (!ui->socket_pb->isEnabled()) {
        if (error)
            *error = ViewSettingsWidget::tr("the listening button is switched off");
        return false;
    }
    QString failure;
    m_listenError = &failure;
    ui->tcp_port->setText(QString::number(port));
    ui->socket_pb->click();
    m_listenError = nullptr;
    if (failure.isEmpty())
        return true;
    if (error)
        *error = failure;
    else
        showPanelWarning(m_panel, failure);
    return false;
}

void LinkControls::showLastDevice(const QString &serialPort, quint16 listenPort)
{
    if (!serialPort.isEmpty()) {
        const int index = ui->comPort->findText(serialPort);
        if (index >= 0)
            ui->comPort->setCurrentIndex(index);
    }
    if (listenPort != 0)
        ui->tcp_port->setText(QString::number(listenPort));
}

void LinkControls::warn(const QString &text)
{
    if (m_listenError)
        *m_listenError = text;
    else
        showPanelWarning(m_panel, text);
}

void LinkControls::stopListening()
{
    // The button is listening once it has become checkable and until a
    // click checks it (see on_socket_pb_clicked()).
    if (isListening())
        ui->socket_pb->click();
}

bool LinkControls::isListening() const
{
    return ui->socket_pb->isCheckable() && !ui->socket_pb->isChecked();
}

quint16 LinkControls::listeningPort() const
{
    return quint16(ui->tcp_port->text().toUInt());
}

void LinkControls::setLiveInputsEnabled(bool enabled)
{
    for (QWidget *input :
         std::initializer_list<QWidget *>{ui->connect_pb, ui->socket_pb, ui->tcp_port, ui->comPort})
        input->setEnabled(enabled);
}

void LinkControls::on_socket_pb_clicked(bool checked)
{
    if (!m_link)
        return;
    // Non-checkable at first, so the first click arrives unchecked and
    // starts the listener; from then on checking stops it.
    const bool firstClick = !ui->socket_pb->isCheckable();
    ui->socket_pb->setCheckable(true);
    if (checked) {
        m_link->netClose();
        ui->socket_pb->setText(ViewSettingsWidget::tr("Connect"));
        ui->connect_pb->setEnabled(true);
        return;
    }

    // A listener that did not start leaves the button as it was before the
    // click, so the next click tries again.
    auto notStarted = [this, firstClick] {
        if (firstClick)
            ui->socket_pb->setCheckable(false);
        else
            ui->socket_pb->setChecked(true);
    };
    // The command line's rule (link/listening_port): 0 takes a free port.
    const QString text = ui->tcp_port->text();
    quint16 port = 0;
    if (!ListeningPort::parse(text, &port)) {
        notStarted();
        warn(ViewSettingsWidget::tr("The listening port must be a number from 0 to "
                                    "65535 (0 takes a free port), not \"%1\".")
                 .arg(text));
        return;
    }
    if (!m_link->netConnect(port)) {
        notStarted();
        warn(ViewSettingsWidget::tr("Cannot listen on TCP port %1: %2")
                 .arg(port)
                 .arg(m_link->listenError()));
        return;
    }
    // The port actually taken: the one asked for, or the free one 0 found.
    if (const QTcpServer *server = m_link->tcpServer())
        ui->tcp_port->setText(QString::number(server->serverPort()));
    ui->socket_pb->setText(ViewSettingsWidget::tr("Disconnect"));
    ui->connect_pb->setEnabled(false);
}
