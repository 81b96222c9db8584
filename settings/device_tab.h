#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class DeviceTab;
}

// The settings panel's "Device" tab, laid out by its form: the connected
// device's parameters, the ones that can be set with their "OK" buttons, the
// anchor coordinates a tag locates itself against, and the device commands.
// The panel's DeviceControls runs its widgets through the form.
class DeviceTab : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceTab(QWidget *parent = nullptr);
    ~DeviceTab() override;

    Ui::DeviceTab *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::DeviceTab> ui;
};
