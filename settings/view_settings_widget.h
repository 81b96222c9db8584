#pragma once

#include <QWidget>

// First version: the settings panel's place in the main window's dock with
// the signal and slot the window wires; the tabs come with the settings.
class ViewSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ViewSettingsWidget(QWidget *parent = nullptr);

signals:
    // The user asked for the view settings to be written now.
    void saveViewSettings();

protected slots:
    void onReady();
    void setTagHistory(int h);

private:
    int m_tagHistory = 0;
};
