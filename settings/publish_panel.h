#pragma once

#include <QObject>

#include "publish/mqtt_publisher.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// The "Publish" group of the System tab: where the station publishes its
// positions (broker host and port, topic root, zone, station ID, user and
// password), whether a replayed recording is published too ("Publish the
// replay", off unless ticked) and a line saying which positions go out, a
// start/stop button, the publisher's state and the counts of positions sent
// and dropped.
//
// The fields are kept in the per-user settings store, except the password:
// it is only taken from the field, or from VELA_MQTT_PASSWORD when the field
// is empty, and is never stored. Each field is checked as it is edited: a
// field that cannot be used (an empty broker host, a topic root with a
// wildcard, a station ID with a slash) is marked, its reason shown under the
// fields, and it is not stored, so the last usable value stays; a usable one
// is stored once its edit is done (Enter, or the field left), by Start and
// when the station closes, so nothing typed is lost without "Start". Start
// is refused while a field cannot be used.
class PublishPanel : public QObject
{
    Q_OBJECT
public:
    // Fills `group` with the fields; `publisher` may be null (the group is
    // then disabled).
    PublishPanel(QGroupBox *group, MqttPublisher *publisher, QObject *parent = nullptr);

    // The settings the fields describe (without the password).
    PublisherSettings fieldSettings() const;
    // Why the last start failed (empty: it did not).
    QString startError() const { return m_startError; }

public slots:
    void startOrStop();

private:
    void showState(MqttPublisher::State state);
    void showCounts();
    void showScope();
    // Stores the field unless it cannot be used; every such field.
    void saveIfUsable(const QWidget *field) const;
    void saveUsableFields() const;
    // Marks each field that cannot be used and lists the reasons; returns
    // them (empty: every field can be used).
    QStringList showFieldProblems();
    // Why `field` cannot be used as it stands (empty when it can).
    QString fieldProblem(const QWidget *field) const;
    void saveField(const QWidget *field) const;
    void loadFields();
    void setFieldsEditable(bool editable);

    MqttPublisher *m_publisher;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_root = nullptr;
    QLineEdit *m_zone = nullptr;
    QLineEdit *m_stationId = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_replay = nullptr;
    QLabel *m_scope = nullptr;
    // The reasons the marked fields cannot be used.
    QLabel *m_problems = nullptr;
    QPushButton *m_button = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_counts = nullptr;
    QTimer *m_countTimer = nullptr;
    // Why the last start failed; shown until the next start.
    QString m_startError;
};
