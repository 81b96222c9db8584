#include "settings/view_settings_widget.h"
#include "ui_view_settings_widget.h"

#include <QDebug>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTimer>

#include "engine/station_context.h"
#include "display/graphics_widget.h"
#include "link/connect_button.h"
#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "settings/device_command_check.h"
#include "settings/device_port_refresh.h"
#include "settings/settings_logging.h"

// Device-link controls of the settings panel: the serial port list and its
// connect button, the TCP listener, the device's parameters and the commands
// that change them, with the wait for the device's acknowledgement.

namespace {

const int kPortRefreshIntervalMs = 1000;

const char kSetSuccess[] = QT_TRANSLATE_NOOP("ViewSettingsWidget", "Set Success!");
const char kParametersAcquired[] = QT_TRANSLATE_NOOP("ViewSettingsWidget", "Parameter acquisition succeeded");

// A modal box with the panel as parent, a title, a text and one "Close"
// button.
void showMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.addButton(QCoreApplication::translate("ViewSettingsWidget", "Close"), QMessageBox::AcceptRole);
    box.exec();
}

void showWarning(QWidget *parent, const QString &text)
{
    showMessage(parent, QMessageBox::Warning, QCoreApplication::translate("ViewSettingsWidget", "Warning"), text);
}

// The panel's wait for acknowledgements; one per panel, its child.
CommandAcknowledgement *acknowledgementOf(QWidget *panel)
{
    auto *check = panel->findChild<CommandAcknowledgement *>(QString(), Qt::FindDirectChildrenOnly);
    if (!check)
        check = new CommandAcknowledgement(panel);
    return check;
}

// The twelve anchor coordinate line edits, A0.X, A0.Y, A0.Z .. A3.Z.
QList<QLineEdit *> coordinateEdits(const Ui::ViewSettingsWidget *ui)
{
    return { ui->lE_A0X, ui->lE_A0Y, ui->lE_A0Z, ui->lE_A1X, ui->lE_A1Y, ui->lE_A1Z,
             ui->lE_A2X, ui->lE_A2Y, ui->lE_A2Z, ui->lE_A3X, ui->lE_A3Y, ui->lE_A3Z };
}

// The commands whose buttons need a live serial link, whatever the role.
QList<QWidget *> linkedDeviceButtons(const Ui::ViewSettingsWidget *ui)
{
    return { ui->BTN_getdata, ui->BTN_Restore, ui->BTN_ant_dly_ok, ui->lE_tx_power_ok };
}

// The controls that only a tag accepts: its address and the anchor
// coordinates it locates itself against.
QList<QWidget *> tagOnlyControls(const Ui::ViewSettingsWidget *ui)
{
    QList<QWidget *> controls { ui->BTN_addr, ui->BTN_jizhan, ui->BTN_tongbu, ui->lE_addr };
    for (QLineEdit *edit : coordinateEdits(ui))
        controls.append(edit);
    return controls;
}

void setWidgetsEnabled(const QList<QWidget *> &widgets, bool enabled)
{
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
}

// Sends one device command and starts the wait for its acknowledgement.
//
// The device's "$setok" says nothing about which command it answers. The
// stored reply is therefore emptied before the command is written, so an
// acknowledgement left from an earlier command (the one sent on connecting,
// or one that came too late) cannot count for this one; and while a command
// still waits, no further command is written, so every command is judged
// exactly once, on its own answer.
void sendDeviceCommand(ViewSettingsWidget *panel, QTimer *replyTimer, bool inputValid,
                       const QByteArray &command, const QString &successText)
{
    CommandAcknowledgement *check = acknowledgementOf(panel);
    if (check->isWaiting()) {
        qCDebug(lcSettings).noquote() << "a device command still waits for its acknowledgement; not sent:"
                           << QString::fromUtf8(command.trimmed());
        return;
    }
    SerialConnection *serial = StationContext::serialConnection();
    if (!serial || !replyTimer) {
        qCDebug(lcSettings) << "device link not ready; command not sent";
        return;
    }

    // Refused input changes nothing, not even the link's reply capture.
    if (!inputValid) {
        showWarning(panel, QCoreApplication::translate("ViewSettingsWidget",
                                                       "Input error, please check the correctness of the parameters"));
        return;
    }
    serial->startReplyCapture();

    serial->deviceParameters().lastReply.clear();
    serial->writeData(command);
    check->commandWritten(successText);

    // Settimeout() gives the verdict when the device acknowledges
    // (acknowledged()) or when the reply window closes (the timer), whichever
    // comes first.
    replyTimer->start(CommandAcknowledgement::kReplyWindowMs);
}

// The device parameters of the station's connection manager; an empty set
// when there is none.
const DeviceParameters &linkedDeviceParameters()
{
    static const DeviceParameters none;
    const SerialConnection *serial = StationContext::serialConnection();
    return serial ? serial->deviceParameters() : none;
}

} // namespace

void ViewSettingsWidget::setUpDeviceLink()
{
    // What cannot be valid cannot be typed either. A value the device
    // reported is shown as it came; the check before sending still judges
    // whatever the edit holds.
    auto digits = [this](int count) {
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(count)), this);
    };
    ui->lE_addr->setValidator(digits(3));
    ui->tcp_port->setValidator(digits(5));
    ui->lE_ant_dly->setValidator(digits(5));
    ui->lE_tx_power->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,8}")), this));
    auto *coordinate = new QRegularExpressionValidator(
        QRegularExpression(QLatin1String(DeviceInputCheck::kCoordinatePattern)), this);
    for (QLineEdit *edit : coordinateEdits(ui))
        edit->setValidator(coordinate);

    // The shown list starts empty, so the first refresh fills comPort with
    // every port the connection manager offers.
    m_shownPorts.clear();
    m_fetchedPorts.clear();
    m_connectionState = SerialConnection::Disconnected;

    // The device buttons; the handlers keep the names the buttons give them.
    connect(ui->socket_pb, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_socket_pb_clicked);
    connect(ui->BTN_getdata, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_BTN_getdata_clicked);
    connect(ui->BTN_addr, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_BTN_addr_clicked);
    connect(ui->BTN_ant_dly_ok, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_BTN_ant_dly_ok_clicked);
    connect(ui->lE_tx_power_ok, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_lE_tx_power_ok_clicked);
    connect(ui->BTN_Restore, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_BTN_Restore_clicked);
    connect(ui->BTN_jizhan, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_BTN_jizhan_clicked);
    connect(ui->BTN_tongbu, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_BTN_tongbu_clicked);
}

void ViewSettingsWidget::startDeviceLink()
{
    updateDeviceList();
    if (SerialConnection *serial = StationContext::serialConnection())
        m_shownPorts = serial->portNames();

    m_portRefreshTimer = new QTimer(this);
    m_portRefreshTimer->setInterval(kPortRefreshIntervalMs);
    connect(m_portRefreshTimer, &QTimer::timeout, this, &ViewSettingsWidget::updateDeviceList);
    m_portRefreshTimer->start();

    connectionStateChanged(SerialConnection::Disconnected);

    // The end of the reply window of a device command; the device's
    // acknowledgement may end the wait before it.
    m_replyTimer = new QTimer(this);
    m_replyTimer->setSingleShot(true);
    m_replyTimer->setTimerType(Qt::PreciseTimer);
    connect(m_replyTimer, &QTimer::timeout, this, &ViewSettingsWidget::Settimeout);
    if (SerialConnection *serial = StationContext::serialConnection())
        connect(serial, &SerialConnection::acknowledged, this, &ViewSettingsWidget::Settimeout);
    acknowledgementOf(this);
}

void ViewSettingsWidget::connectionStateChanged(SerialConnection::ConnectionState state)
{
    m_connectionState = state;
    switch (state) {
    case SerialConnection::Disconnected:
    case SerialConnection::ConnectionFailed:
        ui->connect_pb->setText(tr("Connect"));
        setWidgetsEnabled(linkedDeviceButtons(ui), false);
        setWidgetsEnabled({ ui->BTN_jizhan, ui->BTN_addr, ui->BTN_tongbu }, false);
        ui->comPort->setEnabled(true);
        ui->socket_pb->setEnabled(true);
        break;
    case SerialConnection::Connecting:
        ui->connect_pb->setText(tr("Cancel"));
        ui->comPort->setEnabled(false);
        ui->socket_pb->setEnabled(false);
        break;
    case SerialConnection::Connected:
        ui->connect_pb->setText(tr("Disconnect"));
        // The address and anchor-coordinate commands follow the device's
        // role instead (dataupdate()); SYNC, which fills the tag's anchor
        // coordinates, is on only for a tag.
        setWidgetsEnabled(linkedDeviceButtons(ui), true);
        ui->BTN_tongbu->setEnabled(linkedDeviceParameters().role == QLatin1String("TAG"));
        ui->comPort->setEnabled(false);
        ui->socket_pb->setEnabled(false);
        break;
    default:
        ui->comPort->setEnabled(false);
        ui->socket_pb->setEnabled(false);
        break;
    }
}

void ViewSettingsWidget::serialError()
{
    ui->connect_pb->setEnabled(false);
    ui->label_16->setEnabled(false);
    ui->comPort->setEnabled(false);
}

int ViewSettingsWidget::updateDeviceList()
{
    SerialConnection *serial = StationContext::serialConnection();
    if (!serial)
        return ui->comPort->count();

    serial->refreshPortList();
    m_fetchedPorts = serial->portNames();
    const QString connectedPort = serial->deviceParameters().connectedPortName;

    // Only a change in the number of ports refreshes the box.
    if (m_fetchedPorts.size() != m_shownPorts.size()) {
        const bool boxWasEmpty = ui->comPort->count() == 0;
        m_shownPorts = m_fetchedPorts;
        ui->comPort->clear();
        ui->comPort->addItems(m_shownPorts);
        // Ports are back after a time without any: they can be chosen again.
        if (DevicePortRefresh::portBoxComesBack(boxWasEmpty, ui->comPort->count(), connectedPort,
                                                m_connectionState)) {
            ui->label_16->setEnabled(true);
            ui->comPort->setEnabled(true);
        }
    }

    const int count = ui->comPort->count();
    switch (DevicePortRefresh::actionFor(count, m_fetchedPorts, connectedPort)) {
    case DevicePortRefresh::Action::KeepLink:
        break;
    case DevicePortRefresh::Action::SwitchOffPortBox:
        // No port and nothing in use: there is no connection to close.
        ui->label_16->setEnabled(false);
        ui->comPort->setEnabled(false);
        break;
    case DevicePortRefresh::Action::CloseVanishedPort:
        qCDebug(lcSettings) << "close serial port";
        ui->label_16->setEnabled(false);
        ui->comPort->setEnabled(false);
        serial->closeConnection(); // its Disconnected switches the box on again
        serial->deviceParameters().connectedPortName.clear();
        break;
    }
    return count;
}

void ViewSettingsWidget::connectButtonClicked()
{
    SerialConnection *serial = StationContext::serialConnection();
    if (!serial)
        return;
    const int index = ui->comPort->currentIndex();
    if (pressConnectButton(*serial, m_connectionState, index) < 0)
        qCDebug(lcSettings).noquote() << QStringLiteral("no serial port at index %1").arg(index);
}

void ViewSettingsWidget::dataupdate()
{
    const DeviceParameters &parameters = linkedDeviceParameters();
    ui->lE_model->setText(parameters.model);
    ui->lE_firmware->setText(parameters.firmware);
    ui->lE_role->setText(parameters.role);
    ui->lE_addr->setText(parameters.addr);
    ui->lE_blink->setText(parameters.blink);
    ui->lE_max_anc_num->setText(parameters.max_anc_num);
    ui->lE_max_tag_num->setText(parameters.max_tag_num);
    ui->lE_uwb_data_rate->setText(parameters.uwb_data_rate);
    ui->lE_channel->setText(parameters.channel);
    ui->lE_updata_frequency->setText(parameters.updata_frequency);
    ui->lE_updata_Period->setText(parameters.updata_Period);
    ui->lE_kalmanfilter->setText(parameters.kalmanfilter);
    ui->lE_ant_dly->setText(parameters.ant_dly);
    ui->lE_tx_power->setText(parameters.tx_power);
    ui->lE_use_ext_eeprom->setText(parameters.use_ext_eeprom);
    ui->lE_use_imu->setText(parameters.use_imu);
    ui->lE_use_oled->setText(parameters.use_oled);

    const QList<QLineEdit *> edits = coordinateEdits(ui);
    for (int anchor = 0; anchor < DeviceParameters::kAnchorCount; ++anchor) {
        for (int axis = 0; axis < DeviceParameters::kAxisCount; ++axis)
            edits.at(anchor * DeviceParameters::kAxisCount + axis)->setText(parameters.anchorCoordinates[anchor][axis]);
    }

    // Any other role, empty included, leaves the controls as they are.
    if (parameters.role == QLatin1String("TAG"))
        setWidgetsEnabled(tagOnlyControls(ui), true);
    else if (parameters.role == QLatin1String("ANCHOR"))
        setWidgetsEnabled(tagOnlyControls(ui), false);
}

void ViewSettingsWidget::on_socket_pb_clicked(bool checked)
{
    SerialConnection *serial = StationContext::serialConnection();
    if (!serial)
        return;
    // Non-checkable at first, so the first click arrives unchecked and
    // starts the listener; from then on checking stops it.
    const bool firstClick = !ui->socket_pb->isCheckable();
    ui->socket_pb->setCheckable(true);
    if (checked) {
        serial->netClose();
        ui->socket_pb->setText(tr("Connect"));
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
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const QString text = ui->tcp_port->text();
    const int port = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (port < 1 || port > 65535) {
        notStarted();
        showWarning(this, tr("The listening port must be a number from 1 to 65535, not \"%1\".").arg(text));
        return;
    }
    if (!serial->netConnect(port)) {
        notStarted();
        showWarning(this, tr("Cannot listen on TCP port %1: %2").arg(port).arg(serial->listenError()));
        return;
    }
    ui->socket_pb->setText(tr("Disconnect"));
    ui->connect_pb->setEnabled(false);
}

void ViewSettingsWidget::on_BTN_getdata_clicked()
{
    sendDeviceCommand(this, m_replyTimer, true, DeviceCommands::reportConfiguration(), tr(kParametersAcquired));
}

void ViewSettingsWidget::on_BTN_addr_clicked()
{
    const QString address = ui->lE_addr->text();
    sendDeviceCommand(this, m_replyTimer, DeviceInputCheck::isValidAddress(address),
                      DeviceCommands::setAddress(address), tr(kSetSuccess));
}

void ViewSettingsWidget::on_BTN_ant_dly_ok_clicked()
{
    const QString delay = ui->lE_ant_dly->text();
    sendDeviceCommand(this, m_replyTimer, DeviceInputCheck::isValidAntennaDelay(delay),
                      DeviceCommands::setAntennaDelay(delay), tr(kSetSuccess));
}

void ViewSettingsWidget::on_lE_tx_power_ok_clicked()
{
    const QString power = ui->lE_tx_power->text();
    sendDeviceCommand(this, m_replyTimer, DeviceInputCheck::isValidTxPower(power),
                      DeviceCommands::setTxPower(power), tr(kSetSuccess));
}

void ViewSettingsWidget::on_BTN_Restore_clicked()
{
    // A factory reset throws away the device's address, delay, power and
    // anchor coordinates: nothing is sent without a yes.
    if (acknowledgementOf(this)->isWaiting())
        return;
    QMessageBox question(QMessageBox::Question, tr("Restore factory"),
                         tr("Reset the device to its factory settings?"), QMessageBox::Yes | QMessageBox::No,
                         this);
    question.setDefaultButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return;
    m_rereadAfterAcknowledgement = true;
    sendDeviceCommand(this, m_replyTimer, true, DeviceCommands::restoreFactorySettings(), tr(kSetSuccess));
}

void ViewSettingsWidget::on_BTN_jizhan_clicked()
{
    QStringList coordinates;
    bool allValid = true;
    for (QLineEdit *edit : coordinateEdits(ui)) {
        coordinates.append(edit->text());
        allValid = allValid && DeviceInputCheck::isValidCoordinate(edit->text());
    }
    sendDeviceCommand(this, m_replyTimer, allValid, DeviceCommands::setAnchorCoordinates(coordinates), tr(kSetSuccess));
}

void ViewSettingsWidget::Settimeout()
{
    CommandAcknowledgement *check = acknowledgementOf(this);
    SerialConnection *serial = StationContext::serialConnection();
    const CommandAcknowledgement::Verdict verdict =
        check->judge(serial ? serial->deviceParameters().lastReply : QString());
    if (verdict == CommandAcknowledgement::Verdict::Waiting) {
        // Not the acknowledgement, and the window is still open: wait for
        // the rest of it.
        if (m_replyTimer && !m_replyTimer->isActive())
            m_replyTimer->start(qMax(1, check->remainingMs()));
        return;
    }
    if (verdict == CommandAcknowledgement::Verdict::Idle)
        return;

    // The wait is over before any box opens: the box runs its own event
    // loop, in which the window's end must not be judged again.
    if (m_replyTimer)
        m_replyTimer->stop();
    if (serial)
        serial->deviceParameters().lastReply.clear();
    const bool reread = m_rereadAfterAcknowledgement;
    m_rereadAfterAcknowledgement = false;
    if (verdict == CommandAcknowledgement::Verdict::Acknowledged) {
        // A command sent on the user's behalf (the read after a reset) has
        // no success text and tells only of a failure.
        if (!check->successText().isEmpty())
            showMessage(this, QMessageBox::Information, tr("Information"), check->successText());
        // After a reset the Device tab shows the device as it now is.
        if (reread)
            sendDeviceCommand(this, m_replyTimer, true, DeviceCommands::reportConfiguration(), QString());
    } else {
        showWarning(this, tr("The device is not responding, please try again!"));
    }
}

void ViewSettingsWidget::on_BTN_tongbu_clicked()
{
    const GraphicsWidget *graphics = m_scene.data();
    if (!graphics || !graphics->anchorTable()) {
        qCDebug(lcSettings) << "SYNC: no anchor table to read";
        return;
    }
    const QTableWidget *table = graphics->anchorTable();
    const QList<QLineEdit *> edits = coordinateEdits(ui);
    for (int anchor = 0; anchor < DeviceParameters::kAnchorCount; ++anchor) {
        for (int axis = 0; axis < DeviceParameters::kAxisCount; ++axis) {
            const int column = axis + 1; // columns 1, 2, 3: X, Y, Z
            const QTableWidgetItem *cell = table->item(anchor, column);
            // An anchor not reported yet has no cells: its line edit keeps
            // what it shows.
            if (!cell) {
                qCDebug(lcSettings).noquote() << QStringLiteral("SYNC: anchor table has no cell at row %1, column %2; kept")
                                          .arg(anchor)
                                          .arg(column);
                continue;
            }
            edits.at(anchor * DeviceParameters::kAxisCount + axis)->setText(cell->text());
        }
    }
}
