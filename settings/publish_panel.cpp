/*
 * Builds the form that describes a PublisherSettings, checks and stores its fields, and starts or
 * stops the publisher with them. Typing runs through showFieldProblems, which marks the fields,
 * and a finished edit through saveIfUsable, which writes to QSettings. startOrStop checks again,
 * saves, adds the password and hands the settings over. After that the publisher's stateChanged
 * signal and a timer keep the state and count lines current.
 */
#include "settings/publish_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>

#include "publish/omlox_location.h"

namespace {
// Shared by saveField and loadFields; with another name the values already stored would no longer
// be found.
const char kGroup[] = "publish";
constexpr int kCountRefreshMs = 500;
} // namespace

PublishPanel::PublishPanel(QGroupBox *group, MqttPublisher *publisher, QObject *parent)
    : QObject(parent)
    , m_publisher(publisher)
{
    // The layout and the widgets belong to the group box, not to this object, so the box must
    // still exist when aboutToQuit saves the fields.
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
    // Zero is left out, and the upper end is the largest quint16, so the cast in fieldSettings
    // loses nothing.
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
    m_problems = new QLabel(group);
    m_problems->setObjectName(QStringLiteral("publishProblems"));
    m_problems->setWordWrap(true);
    m_problems->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_problems->hide();
    form->addRow(m_problems);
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

    // Loaded before the signals are connected: setChecked emits toggled when the tick changes, and
    // that would write the value straight back.
    loadFields();
    // Checked at each keystroke; stored when the edit is done (Enter, or
    // the field left) and at exit, unless it cannot be used.
    for (QLineEdit *edit : {m_host, m_root, m_zone, m_stationId, m_user}) {
        // textEdited comes from typing, not from setText, so the loaded values need the direct
        // call to showFieldProblems below.
        connect(edit, &QLineEdit::textEdited, this, &PublishPanel::showFieldProblems);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { saveIfUsable(edit); });
    }
    connect(m_port, &QSpinBox::editingFinished, this, [this] { saveIfUsable(m_port); });
    connect(m_replay, &QCheckBox::toggled, this, [this] { saveIfUsable(m_replay); });
    // A field that still has the focus at exit may not have sent editingFinished for its last
    // edit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PublishPanel::saveUsableFields);
    showFieldProblems();
    m_countTimer = new QTimer(this);
    m_countTimer->setInterval(kCountRefreshMs);
    connect(m_countTimer, &QTimer::timeout, this, &PublishPanel::showCounts);
    connect(m_button, &QPushButton::clicked, this, &PublishPanel::startOrStop);
    connect(m_replay, &QCheckBox::toggled, this, &PublishPanel::showScope);
    showScope();
    if (m_publisher) {
        connect(m_publisher, &MqttPublisher::stateChanged, this, &PublishPanel::showState);
        // The signal reports changes only, so the present state is read once here.
        showState(m_publisher->state());
    } else {
        group->setEnabled(false);
        // Off needs no publisher, while the Connecting and Publishing texts call brokerText() on
        // it.
        showState(MqttPublisher::State::Off);
    }
}

// Trims the text fields just as fieldProblem and saveField do, so the value checked, the value
// stored and the value used are the same.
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

// One slot serves both directions, and the publisher's isStarted() decides which, not a flag kept
// here. A refused or failed start returns before the fields are locked and the timer runs, so the
// user can correct them and press the button again.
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
    const QStringList problems = showFieldProblems();
    if (!problems.isEmpty()) {
        // Joined with spaces for the single state line; the label under the fields has the same
        // reasons one per line. Set before showState, which reads it.
        m_startError = problems.join(QLatin1Char(' '));
        showState(MqttPublisher::State::Off);
        return;
    }
    // What is started with is kept, as at exit.
    saveUsableFields();
    PublisherSettings settings = fieldSettings();
    // Not trimmed, unlike the other fields: spaces count in a password.
    settings.password = m_password->text();
    // The variable stands in only when a user is named; without a user an empty password stays
    // empty.
    if (settings.password.isEmpty() && !settings.user.isEmpty())
        settings.password = qEnvironmentVariable("VELA_MQTT_PASSWORD");
    // Cleared first, or a later plain stop would still show the reason of an earlier failure.
    m_startError.clear();
    if (!m_publisher->start(settings, &m_startError)) {
        showState(MqttPublisher::State::Off);
        return;
    }
    m_countTimer->start();
    // Settings reach the publisher only through start(), so an edit made while it runs would have
    // no effect on it.
    setFieldsEditable(false);
    showState(m_publisher->state());
    showCounts();
}

// The argument picks the text, but the button's label comes from isStarted(). The switch has no
// default: a new state needs its own case, or the line goes blank.
void PublishPanel::showState(MqttPublisher::State state)
{
    QString text;
    switch (state) {
    // Off covers both a plain stop and a start that failed; m_startError tells them apart.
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

// Called by the timer and by each showState, so the totals also follow a state change between two
// ticks.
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

// The button is not in the list, so Stop stays within reach while the fields are locked.
void PublishPanel::setFieldsEditable(bool editable)
{
    for (QWidget *field : std::initializer_list<QWidget *>{
             m_host, m_port, m_root, m_zone, m_stationId, m_user, m_password, m_replay})
        field->setEnabled(editable);
}

// Judges the trimmed text, so blanks around a host do not count against it. A field checked here
// must also be in the table of showFieldProblems; otherwise it would silently not be stored, with
// no mark and no reason shown.
QString PublishPanel::fieldProblem(const QWidget *field) const
{
    if (field == m_host)
        return brokerHostProblem(m_host->text().trimmed());
    if (field == m_root)
        return topicPartProblem(m_root->text().trimmed());
    if (field == m_stationId)
        return stationIdProblem(m_stationId->text().trimmed());
    // The port box holds only ports; zone, user and the tick take anything.
    return QString();
}

// Goes through all three checked fields instead of ending at the first problem: with a bad host
// and a bad station ID, both are marked and two lines are listed, in table order.
QStringList PublishPanel::showFieldProblems()
{
    const struct
    {
        QLineEdit *edit;
        QString name;
    } checked[]
        = {{m_host, tr("Broker")}, {m_root, tr("Topic root")}, {m_stationId, tr("Station ID")}};
    QStringList problems;
    for (const auto &field : checked) {
        const QString problem = fieldProblem(field.edit);
        const QString text
            = problem.isEmpty() ? QString() : tr("%1 cannot be used: %2.").arg(field.name, problem);
        // For a usable field the tooltip and the style are set empty, which takes away the mark of
        // an earlier problem.
        field.edit->setToolTip(text);
        field.edit->setStyleSheet(problem.isEmpty()
                                      ? QString()
                                      : QStringLiteral("QLineEdit { border: 1px solid #c62828; }"));
        if (!text.isEmpty())
            problems << text;
    }
    m_problems->setText(problems.join(QLatin1Char('\n')));
    m_problems->setVisible(!problems.isEmpty());
    return problems;
}

// Each field is judged alone: with an unusable host the port and the zone are still stored. The
// password is absent from the list because it must not reach the settings store.
void PublishPanel::saveUsableFields() const
{
    for (const QWidget *field : std::initializer_list<const QWidget *>{
             m_host, m_port, m_root, m_zone, m_stationId, m_user, m_replay})
        saveIfUsable(field);
}

void PublishPanel::saveIfUsable(const QWidget *field) const
{
    if (fieldProblem(field).isEmpty())
        saveField(field);
}

// Writes one key and does not check the value; saveIfUsable does that first. A widget without a
// branch is ignored, so a new field needs a branch here, a read under the same key in loadFields
// and a place in saveUsableFields.
void PublishPanel::saveField(const QWidget *field) const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    if (field == m_host)
        settings.setValue(QStringLiteral("host"), m_host->text().trimmed());
    else if (field == m_port)
        settings.setValue(QStringLiteral("port"), m_port->value());
    else if (field == m_root)
        settings.setValue(QStringLiteral("topicRoot"), m_root->text().trimmed());
    else if (field == m_zone)
        settings.setValue(QStringLiteral("zone"), m_zone->text().trimmed());
    else if (field == m_stationId)
        settings.setValue(QStringLiteral("stationId"), m_stationId->text().trimmed());
    else if (field == m_user)
        settings.setValue(QStringLiteral("user"), m_user->text().trimmed());
    else if (field == m_replay)
        settings.setValue(QStringLiteral("publishReplay"), m_replay->isChecked());
}

// A default applies only where the key is missing: a zone the user has emptied is stored as empty
// and comes back empty, not as the default zone.
void PublishPanel::loadFields()
{
    const PublisherSettings defaults;
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    m_host->setText(settings.value(QStringLiteral("host"), defaults.host).toString());
    // The box clamps what it is given: a stored 70000 shows as 65535, and text that is no number
    // reads as 0 and shows as 1.
    m_port->setValue(settings.value(QStringLiteral("port"), int(defaults.port)).toInt());
    m_root->setText(settings.value(QStringLiteral("topicRoot"), defaults.topicRoot).toString());
    m_zone->setText(settings.value(QStringLiteral("zone"), defaults.zone).toString());
    // The fallback comes from the publisher, not from the defaults above. Once Start or exit has
    // stored it, the stored ID is used from then on, even if defaultStationId() later gives
    // another.
    m_stationId->setText(
        settings.value(QStringLiteral("stationId"), MqttPublisher::defaultStationId()).toString());
    m_user->setText(settings.value(QStringLiteral("user")).toString());
    // A replay is published only when the user asked for it.
    m_replay->setChecked(settings.value(QStringLiteral("publishReplay"), false).toBool());
}
