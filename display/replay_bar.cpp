/*
 * Builds a row of replay controls and ties them to a RecordingPlayer in both directions. User
 * input goes out through the connections made in attach(), and the player's signals come back into
 * showState(), showPosition() and showSpeed(). The two paths must not feed each other, so the
 * slider is updated with its signals blocked and the speed list listens to activated, which only a
 * user's choice emits. Until attach() runs, the bar shows a play button and zero times.
 */
#include "display/replay_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "recording/recording_player.h"

namespace {
// The slider counts tenths of a second.
constexpr qint64 kSliderStepUs = 100000;

// A click on the slider's track puts the handle where the click was (instead
// of a page step towards it), and the press goes on as a drag from there.
class JumpToClickStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

ReplayBar::ReplayBar(QWidget *parent)
    : QWidget(parent)
    , m_play(new QToolButton(this))
    , m_stop(new QToolButton(this))
    , m_speed(new QComboBox(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_time(new QLabel(this))
    , m_loop(new QCheckBox(tr("Loop"), this))
{
    setObjectName(QStringLiteral("replayBar"));
    m_play->setObjectName(QStringLiteral("replayPlay_pb"));
    m_stop->setObjectName(QStringLiteral("replayStop_pb"));
    m_speed->setObjectName(QStringLiteral("replaySpeed_cb"));
    m_slider->setObjectName(QStringLiteral("replayPosition_sl"));
    m_time->setObjectName(QStringLiteral("replayTime_lb"));
    m_loop->setObjectName(QStringLiteral("replayLoop_cb"));

    m_play->setToolTip(tr("Play or pause the replay (Space)"));
    m_stop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    m_stop->setToolTip(tr("End the replay"));
    // The factor travels as item data, so attach() and showSpeed() work with the number and do not
    // depend on the translated text.
    for (double factor : speeds())
        m_speed->addItem(speedText(factor), factor);
    m_speed->setToolTip(tr("Replay speed"));
    // Never narrower than its longest entry ("As fast as possible"): the
    // slider gives way instead.
    m_speed->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_speed->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_slider->setToolTip(tr("Click or drag to go to another moment of the recording"));
    // With tracking off, dragging the handle emits valueChanged on release, so a drag does not
    // seek at each step it passes.
    m_slider->setTracking(false);
    // QWidget::setStyle() does not take ownership, so the style is made a child of the slider and
    // is deleted with it.
    auto *jumpStyle = new JumpToClickStyle;
    jumpStyle->setParent(m_slider);
    m_slider->setStyle(jumpStyle);
    m_time->setText(tr("%1 / %2").arg(timeText(0), timeText(0)));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_play);
    layout->addWidget(m_stop);
    layout->addWidget(m_speed);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_time);
    layout->addWidget(m_loop);

    // The bar only passes the request on; it does not end the replay itself.
    connect(m_stop, &QToolButton::clicked, this, &ReplayBar::stopRequested);
    showState();
}

void ReplayBar::showEvent(QShowEvent *event)
{
    // Font and style sheet are in effect once the widget is shown; a measurement in the
    // constructor could miss them.
    QWidget::showEvent(event);
    fitSpeedBox();
}

void ReplayBar::fitSpeedBox()
{
    // The list's own size hint measures its entries' ink, which is narrower
    // than their advance: with the station's style sheet the longest entry
    // lost its last letter. The width is taken from the advance instead.
    const QFontMetrics metrics = m_speed->fontMetrics();
    int widest = 0;
    for (int i = 0; i < m_speed->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(m_speed->itemText(i)));
    // sizeFromContents() adds the room for frame and arrow to the text size, so the option has to
    // describe this very box.
    QStyleOptionComboBox option;
    option.initFrom(m_speed);
    option.frame = m_speed->hasFrame();
    const int labelInset = 4; // the edit field's one-pixel insets, and room
    const QSize contents(widest + labelInset, metrics.height());
    m_speed->setMinimumWidth(m_speed->style()
                                 ->sizeFromContents(QStyle::CT_ComboBox, &option, contents, m_speed)
                                 .width());
}

QList<double> ReplayBar::speeds()
{
    return {1.0, 2.0, 5.0, 10.0, 20.0, RecordingPlayer::kAsFastAsPossible};
}

QString ReplayBar::speedText(double factor)
{
    if (factor == RecordingPlayer::kAsFastAsPossible)
        return tr("As fast as possible");
    return tr("%1×").arg(factor);
}

QString ReplayBar::timeText(qint64 us)
{
    // Fractions are cut off and negative times count as 0. 3725000000 us are 3725 s and give
    // "1:02:05"; 75 s give "01:15".
    const qint64 seconds = qMax<qint64>(us, 0) / 1000000;
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ReplayBar::attach(RecordingPlayer *player)
{
    // Set before the connections because the lambdas read it when they run. The player must not be
    // null. It is also their context object, so they end when it is destroyed.
    m_player = player;
    connect(m_play, &QToolButton::clicked, player, &RecordingPlayer::togglePause);
    connect(m_speed, QOverload<int>::of(&QComboBox::activated), player,
            [this](int index) { m_player->setSpeed(m_speed->itemData(index).toDouble()); });
    connect(m_loop, &QCheckBox::toggled, player, [this](bool on) { m_player->setLoop(on); });
    // Widened before multiplying: from 21475 tenths on, about 36 minutes, the product no longer
    // fits a 32-bit int.
    connect(m_slider, &QSlider::valueChanged, player,
            [this](int value) { m_player->seek(qint64(value) * kSliderStepUs); });
    connect(player, &RecordingPlayer::stateChanged, this, &ReplayBar::showState);
    connect(player, &RecordingPlayer::positionChanged, this, &ReplayBar::showPosition);
    connect(player, &RecordingPlayer::speedChanged, this, &ReplayBar::showSpeed);
    // Brings the controls to the player's present values without waiting for its next signals.
    showSpeed(player->speed());
    m_loop->setChecked(player->loops());
    showState();
    showPosition(player->positionUs(), player->totalUs());
}

void ReplayBar::showSpeed(double factor)
{
    // A speed that is not in the list shows the first entry, 1×.
    const int index = m_speed->findData(factor);
    m_speed->setCurrentIndex(index < 0 ? 0 : index);
}

void ReplayBar::showState()
{
    // Without a player, and in every state other than Playing, the button offers to play.
    const bool playing = m_player && m_player->state() == RecordingPlayer::State::Playing;
    m_play->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_play->setText(playing ? tr("Pause") : tr("Play"));
}

void ReplayBar::showPosition(qint64 elapsedUs, qint64 totalUs)
{
    // The slider follows playback without seeking: only a user's move seeks.
    if (!m_slider->isSliderDown()) {
        // Without the blocker, setRange() and setValue() could emit valueChanged and seek the
        // player to its own position rounded down to a tenth.
        const QSignalBlocker blocker(m_slider);
        // 12340000 us becomes step 123. While the user holds the handle this is skipped, so
        // playback does not pull it away; the time text still advances.
        m_slider->setRange(0, int(qMax<qint64>(totalUs, 0) / kSliderStepUs));
        m_slider->setValue(int(elapsedUs / kSliderStepUs));
    }
    m_time->setText(tr("%1 / %2").arg(timeText(elapsedUs), timeText(totalUs)));
}
