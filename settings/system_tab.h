#pragma once

#include <QWidget>

#include <memory>

class QGroupBox;
class ElidedLabel;
class QPushButton;

namespace Ui {
class SystemTab;
}

// The settings panel's "System" tab, laid out by its form: the device link
// (serial port and TCP listener), the display mode with the geo-fencing
// zones, logging with recording and replay, the location filter and solver,
// what the scene shows, and the Publish group. The panel's parts run its
// widgets through the form; the station's replay runs the Record and Replay
// buttons and the recording's label.
class SystemTab : public QWidget
{
    Q_OBJECT
public:
    explicit SystemTab(QWidget *parent = nullptr);
    ~SystemTab() override;

    Ui::SystemTab *form() const { return ui.get(); }

    QPushButton *recordButton() const;
    QPushButton *replayButton() const;
    // Names the recording being made and its size.
    ElidedLabel *recordFileLabel() const;
    // Empty in the form: the publisher's panel fills it.
    QGroupBox *publishGroup() const;

private:
    std::unique_ptr<Ui::SystemTab> ui;
};
