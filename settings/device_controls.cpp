#include "settings/device_controls.h"
#include "ui_device_tab.h"

#include <QRegularExpressionValidator>
#include <QTimer>

#include "display/anchor_table_model.h"
#include "display/graphics_widget.h"
#include "link/device_commands.h"
#include "link/device_parameters.h"
#include "settings/device_command_check.h"
#include "settings/panel_message.h"
#include "settings/settings_logging.h"
#include "settings/view_settings_widget.h"

namespace {

const char kSetSuccess[] = QT_TRANSLATE_NOOP("ViewSettingsWidget", "Set Success!");
const char kParametersAcquired[]
    = QT_TRANSLATE_NOOP("ViewSettingsWidget", "Parameter acquisition succeeded");
const char kFactoryRestored[]
    = QT_TRANSLATE_NOOP("ViewSettingsWidget",
                        "The device was reset to its factory settings. The values shown were "
                        "read from it again.");

// How long the configuration dump may take after the device acknowledged
// "$rboot" (the dump follows the acknowledgement within a fraction of it).
constexpr int kDumpWaitMs = 3000;

// The twelve anchor coordinate line edits, A0.X, A0.Y, A0.Z .. A3.Z.
QList<QLineEdit *> coordinateEdits(const Ui::DeviceTab *ui)
{
    return {ui->lE_A0X, ui->lE_A0Y, ui->lE_A0Z, ui->lE_A1X, ui->lE_A1Y, ui->lE_A1Z,
            ui->lE_A2X, ui->lE_A2Y, ui->lE_A2Z, ui->lE_A3X, ui->lE_A3Y, ui->lE_A3Z};
}

// The commands whose buttons need a live serial link, whatever the role.
QList<QWidget *> linkedDeviceButtons(const Ui::DeviceTab *ui)
{
    return {ui->BTN_getdata, ui->BTN_Restore, ui->BTN_ant_dly_ok, ui->lE_tx_power_ok};
}

// The controls that only a tag accepts: its address and the anchor
// coordinates it locates itself against.
QList<QWidget *> tagOnlyControls(const Ui::DeviceTab *ui)
{
    QList<QWidget *> controls{ui->BTN_addr, ui->BTN_jizhan, ui->BTN_tongbu, ui->lE_addr};
    for (QLineEdit *edit : coordinateEdits(ui))
        controls.append(edit);
    return controls;
}

void setWidgetsEnabled(const QList<QWidget *> &widgets, bool enabled)
{
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
}

QValidator *digitsValidator(int count, QObject *parent)
{
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(count)), parent);
}

} // namespace

DeviceControls::DeviceControls(Ui::DeviceTab *ui, QWidget *panel, LinkManager *link)
    : PanelPart(panel)
    , ui(ui)
    , m_link(link)
{
    // What cannot be valid cannot be typed either. A value the device
    // reported is shown as it came; the check before sending still judges
    // whatever the edit holds.
    ui->lE_addr->setValidator(digitsValidator(3, this));
    ui->lE_ant_dly->setValidator(digitsValidator(5, this));
    ui->lE_tx_power->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,8}")), this));
    auto *coordinate = new QRegularExpressionValidator(
        QRegularExpression(QLatin1String(DeviceInputCheck::kCoordinatePattern)), this);
    for (QLineEdit *edit : coordinateEdits(ui))
        edit->setValidator(coordinate);

    m_dumpWait = new QTimer(this);
    m_dumpWait->setSingleShot(true);
    m_dumpWait->setInterval(kDumpWaitMs);
    connect(m_dumpWait, &QTimer::timeout, this, &DeviceControls::dumpMissing);
    if (m_link)
        connect(m_link, &LinkManager::dataupdate, this, &DeviceControls::dataupdate);
    connect(ui->BTN_getdata, &QAbstractButton::clicked, this,
            &DeviceControls::on_BTN_getdata_clicked);
    connect(ui->BTN_addr, &QAbstractButton::clicked, this, &DeviceControls::on_BTN_addr_clicked);
    connect(ui->BTN_ant_dly_ok, &QAbstractButton::clicked, this,
            &DeviceControls::on_BTN_ant_dly_ok_clicked);
    connect(ui->lE_tx_power_ok, &QAbstractButton::clicked, this,
            &DeviceControls::on_lE_tx_power_ok_clicked);
    connect(ui->BTN_Restore, &QAbstractButton::clicked, this,
            &DeviceControls::on_BTN_Restore_clicked);
    connect(ui->BTN_jizhan, &QAbstractButton::clicked, this,
            &DeviceControls::on_BTN_jizhan_clicked);
    connect(ui->BTN_tongbu, &QAbstractButton::clicked, this,
            &DeviceControls::on_BTN_tongbu_clicked);
}

void DeviceControls::start()
{
    if (m_link)
        connect(m_link, &LinkManager::connectionStateChanged, this,
                &DeviceControls::connectionStateChanged);
    connectionStateChanged(m_link ? m_link->connectionState() : LinkManager::Disconnected);
    if (m_link)
        connect(m_link->commands(), &DeviceCommandQueue::finished, this,
                &DeviceControls::showOutcome);
    m_started = true;
}

void DeviceControls::connectionStateChanged(LinkManager::ConnectionState state)
{
    switch (state) {
    case LinkManager::Disconnected:
    case LinkManager::ConnectionFailed:
        // No dump comes from a closed link.
        m_dumpWait->stop();
        setWidgetsEnabled(linkedDeviceButtons(ui), false);
        setWidgetsEnabled({ui->BTN_jizhan, ui->BTN_addr, ui->BTN_tongbu}, false);
        break;
    case LinkManager::Connected:
        // The address and anchor-coordinate commands follow the device's
        // role instead (dataupdate()); SYNC, which fills the tag's anchor
        // coordinates, is on only for a tag.
        setWidgetsEnabled(linkedDeviceButtons(ui), true);
        ui->BTN_tongbu->setEnabled(m_link
                                   && m_link->deviceParameters().role == QLatin1String("TAG"));
        break;
    default:
        break;
    }
}

void DeviceControls::dataupdate()
{
    if (!m_link)
        return;
    const DeviceParameters &parameters = m_link->deviceParameters();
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
            edits.at(anchor * DeviceParameters::kAxisCount + axis)
                ->setText(parameters.anchorCoordinates[anchor][axis]);
    }

    // Any other role, empty included, leaves the controls as they are.
    if (parameters.role == QLatin1String("TAG"))
        setWidgetsEnabled(tagOnlyControls(ui), true);
    else if (parameters.role == QLatin1String("ANCHOR"))
        setWidgetsEnabled(tagOnlyControls(ui), false);

    if (m_dumpWait->isActive())
        dumpArrived();
}

void DeviceControls::dumpArrived()
{
    m_dumpWait->stop();
    const QString text = m_dumpText;
    m_dumpText.clear();
    if (text.isEmpty())
        return;
    // Shown once the link has handed over all it read: a box opened from
    // inside the link's read would hold back what the device sends next.
    QTimer::singleShot(0, this, [this, text] {
        showPanelMessage(m_panel, QMessageBox::Information, ViewSettingsWidget::tr("Information"),
                         text);
    });
}

void DeviceControls::dumpMissing()
{
    m_dumpText.clear();
    showPanelWarning(m_panel,
                     ViewSettingsWidget::tr("The device acknowledged the request but "
                                            "sent no parameters, please try again!"));
}

void DeviceControls::sendDeviceCommand(bool inputValid, const QByteArray &command,
                                       const QString &successText)
{
    if (commandWaiting()) {
        qCDebug(lcSettings).noquote()
            << "a device command still waits for its acknowledgement; not sent:"
            << QString::fromUtf8(command.trimmed());
        return;
    }
    if (!m_link || !m_started) {
        qCDebug(lcSettings) << "device link not ready; command not sent";
        return;
    }

    // Refused input changes nothing, not even the link's reply capture.
    if (!inputValid) {
        showPanelWarning(
            m_panel,
            ViewSettingsWidget::tr("Input error, please check the correctness of the parameters"));
        return;
    }
    m_successText = successText;
    m_link->commands()->send(command);
}

void DeviceControls::on_BTN_getdata_clicked()
{
    sendDeviceCommand(true, DeviceCommands::reportConfiguration(),
                      ViewSettingsWidget::tr(kParametersAcquired));
}

void DeviceControls::on_BTN_addr_clicked()
{
    const QString address = ui->lE_addr->text();
    sendDeviceCommand(DeviceInputCheck::isValidAddress(address),
                      DeviceCommands::setAddress(address), ViewSettingsWidget::tr(kSetSuccess));
}

void DeviceControls::on_BTN_ant_dly_ok_clicked()
{
    const QString delay = ui->lE_ant_dly->text();
    sendDeviceCommand(DeviceInputCheck::isValidAntennaDelay(delay),
                      DeviceCommands::setAntennaDelay(delay), ViewSettingsWidget::tr(kSetSuccess));
}

void DeviceControls::on_lE_tx_power_ok_clicked()
{
    const QString power = ui->lE_tx_power->text();
    sendDeviceCommand(DeviceInputCheck::isValidTxPower(power), DeviceCommands::setTxPower(power),
                      ViewSettingsWidget::tr(kSetSuccess));
}

void DeviceControls::on_BTN_Restore_clicked()
{
    // A factory reset throws away the device's address, delay, power and
    // anchor coordinates: nothing is sent without a yes.
    if (commandWaiting())
        return;
    if (!askPanelQuestion(m_panel, ViewSettingsWidget::tr("Restore factory"),
                          ViewSettingsWidget::tr("Reset the device to its factory settings?")))
        return;
    // What was done is said once the parameters are read again (showOutcome()).
    sendDeviceCommand(true, DeviceCommands::restoreFactorySettings(), QString());
}

void DeviceControls::on_BTN_jizhan_clicked()
{
    QStringList coordinates;
    bool allValid = true;
    for (QLineEdit *edit : coordinateEdits(ui)) {
        coordinates.append(edit->text());
        allValid = allValid && DeviceInputCheck::isValidCoordinate(edit->text());
    }
    sendDeviceCommand(allValid, DeviceCommands::setAnchorCoordinates(coordinates),
                      ViewSettingsWidget::tr(kSetSuccess));
}

void DeviceControls::showOutcome(const QByteArray &command, DeviceCommandQueue::Outcome outcome)
{
    if (outcome == DeviceCommandQueue::Outcome::Refused)
        return;
    const QString successText = m_successText;
    m_successText.clear();
    if (outcome == DeviceCommandQueue::Outcome::Acknowledged) {
        if (command == DeviceCommands::reportConfiguration()) {
            // Success is said once the dump is in and every field shows it.
            m_dumpText = successText;
            m_dumpWait->start();
        } else if (command == DeviceCommands::restoreFactorySettings()) {
            // After a reset the Device tab shows the device as it now is,
            // read again; that read's dump says what was done.
            sendDeviceCommand(true, DeviceCommands::reportConfiguration(),
                              ViewSettingsWidget::tr(kFactoryRestored));
        } else if (!successText.isEmpty()) {
            showPanelMessage(m_panel, QMessageBox::Information,
                             ViewSettingsWidget::tr("Information"), successText);
        }
    } else {
        showPanelWarning(m_panel,
                         ViewSettingsWidget::tr("The device is not responding, please try again!"));
    }
}

void DeviceControls::on_BTN_tongbu_clicked()
{
    if (!scene()) {
        qCDebug(lcSettings) << "SYNC: no anchor table to read";
        return;
    }
    const AnchorTableModel *table = scene()->anchorTableModel();
    const QList<QLineEdit *> edits = coordinateEdits(ui);
    for (int anchor = 0; anchor < DeviceParameters::kAnchorCount; ++anchor) {
        // An anchor not reported yet has no cells: its line edits keep
        // what they show.
        if (!table->hasAnchor(anchor)) {
            qCDebug(lcSettings).noquote()
                << QStringLiteral("SYNC: anchor table has no row for anchor %1; kept").arg(anchor);
            continue;
        }
        for (int axis = 0; axis < DeviceParameters::kAxisCount; ++axis) {
            const int column = AnchorTableModel::XColumn + axis; // X, Y, Z
            edits.at(anchor * DeviceParameters::kAxisCount + axis)
                ->setText(table->text(anchor, column));
        }
    }
}
