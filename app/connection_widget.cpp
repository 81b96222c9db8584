#include "app/connection_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "link/connect_button.h"

ConnectionWidget::ConnectionWidget(LinkManager *link, QWidget *parent)
    : QWidget(parent)
    , m_link(link)
{
    setObjectName(QStringLiteral("ConnectionWidget"));
    setWindowTitle(tr("Form"));
    resize(215, 40);
    setMaximumHeight(40);
    setEnabled(false);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setGeometry(9, 9, 24, 16);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_label->setStyleSheet(QString());
    m_label->setText(tr("Serial port"));

    m_comPort = new QComboBox(this);
    m_comPort->setObjectName(QStringLiteral("comPort"));
    m_comPort->setGeometry(39, 9, 100, 22);
    m_comPort->setMinimumWidth(100);

    m_connectButton = new QPushButton(this);
    m_connectButton->setObjectName(QStringLiteral("connect_pb"));
    m_connectButton->setGeometry(145, 9, 80, 22);
    m_connectButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_connectButton->setMinimumSize(50, 22);
    m_connectButton->setStyleSheet(QString());
    m_connectButton->setText(connectButtonText(LinkManager::Disconnected));

    // The caption takes the width its text needs, which differs from one
    // language to another; the drop-down and the button move along.
    const int captionGrowth = qMax(0, m_label->sizeHint().width() - m_label->width());
    m_label->resize(m_label->width() + captionGrowth, m_label->height());
    m_comPort->move(m_comPort->x() + captionGrowth, m_comPort->y());
    m_connectButton->move(m_connectButton->x() + captionGrowth, m_connectButton->y());
    resize(width() + captionGrowth, height());

    connect(m_connectButton, &QPushButton::clicked, this, &ConnectionWidget::connectButtonClicked);

    show();
    // The children are enabled, the strip itself is not: nothing here takes
    // input while the strip is disabled.
    m_label->setEnabled(true);
    m_comPort->setEnabled(true);
    m_connectButton->setEnabled(true);
}

void ConnectionWidget::start()
{
    connect(m_link, &LinkManager::connectionStateChanged, this,
            &ConnectionWidget::connectionStateChanged);
    // The manager's one refresh (the settings panel's timer) keeps the box
    // current; the strip lists no ports of its own.
    connect(m_link, &LinkManager::portListChanged, this, &ConnectionWidget::showDeviceList);
    m_link->refreshPortList();
    updateDeviceList();
    connectionStateChanged(m_link->connectionState());
}

int ConnectionWidget::updateDeviceList()
{
    return showDeviceList(m_link->portNames());
}

int ConnectionWidget::showDeviceList(const QStringList &ports)
{
    m_comPort->clear();
    m_comPort->addItems(ports);
    if (m_comPort->count() > 0)
        return m_comPort->count();

    // No serial port on this machine: nothing to connect to.
    m_connectButton->setEnabled(false);
    m_label->setEnabled(false);
    m_comPort->setEnabled(false);
    // The box itself follows the link's state, as it always does.
    connectionStateChanged(m_link->connectionState());
    return 0;
}

void ConnectionWidget::connectButtonClicked()
{
    pressConnectButton(*m_link, m_link->connectionState(), m_comPort->currentIndex());
}

void ConnectionWidget::connectionStateChanged(LinkManager::ConnectionState state)
{
    const QString caption = connectButtonText(state);
    if (!caption.isNull()) {
        m_connectButton->setText(caption);
        // While the link is up there is nothing to choose: the strip hides.
        setVisible(state != LinkManager::Connected);
    }
    m_comPort->setEnabled(linkIsDown(state));
}

void ConnectionWidget::serialError()
{
    m_connectButton->setEnabled(false);
    m_label->setEnabled(false);
    m_comPort->setEnabled(false);
}
