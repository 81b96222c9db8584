#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class RecordingPlayer;

// The controls of a replay: play/pause, stop, speed, a position slider with
// the elapsed and total time (a click on it or a drag seeks), and loop. It drives a
// RecordingPlayer and follows its state.
class ReplayBar : public QWidget
{
    Q_OBJECT
public:
    explicit ReplayBar(QWidget *parent = nullptr);

    void attach(RecordingPlayer *player);

    // The speed factors offered, in order; 0 stands for "as fast as possible".
    static QList<double> speeds();
    // "1×" ... "20×", "As fast as possible".
    static QString speedText(double factor);
    // "mm:ss", or "h:mm:ss" from an hour on.
    static QString timeText(qint64 us);

    QToolButton *playButton() const { return m_play; }
    QToolButton *stopButton() const { return m_stop; }
    QComboBox *speedBox() const { return m_speed; }
    QSlider *slider() const { return m_slider; }
    QCheckBox *loopBox() const { return m_loop; }
    QLabel *timeLabel() const { return m_time; }

signals:
    // The user asked to end the replay.
    void stopRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Keeps the speed list as wide as its longest entry needs, at the
    // font and style it is shown with.
    void fitSpeedBox();

    void showState();
    void showSpeed(double factor);
    void showPosition(qint64 elapsedUs, qint64 totalUs);

    RecordingPlayer *m_player = nullptr;
    QToolButton *m_play;
    QToolButton *m_stop;
    QComboBox *m_speed;
    QSlider *m_slider;
    QLabel *m_time;
    QCheckBox *m_loop;
};
