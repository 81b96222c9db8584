#include "settings/publish_panel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>

namespace {
const char kGroup[] = "publish";
constexpr int kCountRefreshMs = 500;
} // namespace

PublishPanel::PublishPanel(QGroupBox *group, MqttPublisher *publisher, QObject *parent)
    : QObject(parent)
    , m_publisher(publisher)
{
    auto *form = new QFormLayout(group);
    form->setContentsMargins(6, 6, 6, 6);
    form->setVerticalSpacing(3);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto addLine = [&](const QString &label, const char *name) {
        auto *edit = new QLineEdit(group);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
        return edit;
    };
    m_host = addLine(tr("Broker"), "publishHost");
    m_port = new QSpinBox(group);
    m_port->setObjectName(QStringLiteral("publishPort"));
    m_port->setRange(1, 65535);
    form->addRow(tr("Port"), m_port);
    m_root = addLine(tr("Topic root"), "publishRoot");
    m_zone = addLine(tr("Zone"), "publishZone");
    m_stationId = addLine(tr("Station ID"), "publishStationId");
    m_user = addLine(tr("User"), "publishUser");
    m_password = addLine(tr("Password"), "publishPassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(tr("or VELA_MQTT_PASSWORD"));
    m_replay = new QCheckBox(tr("Publish the replay"), group);
    m_replay->setObjectName(QStringLiteral("publishReplay"));
    m_replay->setToolTip(tr("Also publish the positions of a recording being replayed, "
                            "marked as replayed, with the times they were recorded"));
    form->addRow(m_replay);
    m_scope = new QLabel(group);
    m_scope->setObjectName(QStringLiteral("publishScope"));
    m_scope->setWordWrap(true);
    form->addRow(m_scope);
    m_button = new QPushButton(tr("Start"), group);
    m_button->setObjectName(QStringLiteral("publishButton"));
    form->addRow(m_button);
    m_state = new QLabel(group);
    m_state->setObjectName(QStringLiteral("publishState"));
    m_state->setWordWrap(true);
    form->addRow(m_state);
    m_counts = new QLabel(group);
    m_counts->setObjectName(QStringLiteral("publishCounts"));
    form->addRow(m_counts);

    loadFields();
    m_countTimer = new QTimer(this);
    m_countTimer->setInterval(kCountRefreshMs);
    connect(m_countTimer, &QTimer::timeout, this, &PublishPanel::showCounts);
    connect(m_button, &QPushButton::clicked, this, &PublishPanel::startOrStop);
    connect(m_replay, &QCheckBox::toggled, this, &PublishPanel::showScope);
    showScope();
    if (m_publisher) {
        connect(m_publisher, &MqttPublisher::stateChanged, this, &PublishPanel::showState);
        showState(m_publisher->state());
    } else {
        group->setEnabled(false);
        showState(MqttPublisher::State::Off);
    }
}

PublisherSettings PublishPanel::fieldSettings() const
{
    PublisherSettings settings;
    settings.host = m_host->text().trimmed();
    settings.port = quint16(m_port->value());
    settings.topicRoot = m_root->text().trimmed();
    settings.zone = m_zone->text().trimmed();
    settings.stationId = m_stationId->text().trimmed();
    settings.user = m_user->text().trimmed();
    settings.publishReplay = m_replay->isChecked();
    return settings;
}

void PublishPanel::startOrStop()
{
    if (!m_publisher)
        return;
    if (m_publisher->isStarted()) {
        m_publisher->stop();
        m_countTimer->stop();
        showCounts();
        setFieldsEditable(true);
        showState(m_publisher->state());
        return;
    }
    PublisherSettings settings = fieldSettings();
    settings.password = m_password->text();
    if (settings.password.isEmpty() && !settings.user.isEmpty())
        settings.password = qEnvironmentVariable("VELA_MQTT_PASSWORD");
    saveFields();
    m_startError.clear();
    if (!m_publisher->start(settings, &m_startError)) {
        showState(MqttPublisher::State::Off);
        return;
    }
    m_countTimer->start();
    setFieldsEditable(false);
    showState(m_publisher->state());
    showCounts();
}

void PublishPanel::showState(MqttPublisher::State state)
{
    QString text;
    switch (state) {
    case MqttPublisher::State::Off:
        text = m_startError.isEmpty() ? tr("Publishing off")
                                      : tr("Publishing off: %1").arg(m_startError);
        break;
    case MqttPublisher::State::Connecting:
        text = tr("Connecting to %1").arg(m_publisher->brokerText());
        break;
    case MqttPublisher::State::Publishing:
        text = tr("Publishing to %1").arg(m_publisher->brokerText());
        break;
    case MqttPublisher::State::Unreachable:
        text = tr("Broker unreachable, retrying");
        break;
    case MqttPublisher::State::LoginRefused:
        text = tr("The broker refused the login");
        break;
    case MqttPublisher::State::TlsFailed:
        text = tr("TLS with the broker failed");
        break;
    }
    m_state->setText(text);
    const bool started = m_publisher && m_publisher->isStarted();
    m_button->setText(started ? tr("Stop") : tr("Start"));
    showCounts();
}

void PublishPanel::showCounts()
{
    if (!m_publisher) {
        m_counts->clear();
        return;
    }
    m_counts->setText(
        tr("Sent %1, dropped %2").arg(m_publisher->sent()).arg(m_publisher->dropped()));
}

void PublishPanel::showScope()
{
    m_scope->setText(m_replay->isChecked()
                         ? tr("Live positions and replayed ones, marked as replayed")
                         : tr("Live positions only; a replay is not published"));
}

void PublishPanel::setFieldsEditable(bool editable)
{
    for (QWidget *field : std::initializer_list<QWidget *>{
             m_host, m_port, m_root, m_zone, m_stationId, m_user, m_password, m_replay})
        field->setEnabled(editable);
}

void PublishPanel::saveFields() const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QStringLiteral("host"), m_host->text().trimmed());
    settings.setValue(QStringLiteral("port"), m_port->value());
    settings.setValue(QStringLiteral("topicRoot"), m_root->text().trimmed());
    settings.setValue(QStringLiteral("zone"), m_zone->text().trimmed());
    settings.setValue(QStringLiteral("stationId"), m_stationId->text().trimmed());
    settings.setValue(QStringLiteral("user"), m_user->text().trimmed());
    settings.setValue(QStringLiteral("publishReplay"), m_replay->isChecked());
}

void PublishPanel::loadFields()
{
    const PublisherSettings defaults;
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    m_host->setText(settings.value(QStringLiteral("host"), defaults.host).toString());
    m_port->setValue(settings.value(QStringLiteral("port"), int(defaults.port)).toInt());
    m_root->setText(settings.value(QStringLiteral("topicRoot"), defaults.topicRoot).toString());
    m_zone->setText(settings.value(QStringLiteral("zone"), defaults.zone).toString());
    m_stationId->setText(
        settings.value(QStringLiteral("stationId"), MqttPublisher::defaultStationId()).toString());
    m_user->setText(settings.value(QStringLiteral("user")).toString());
    // A replay is published only when the user asked for it.
    m_replay->setChecked(settings.value(QStringLiteral("publishReplay"), false).toBool());
}
