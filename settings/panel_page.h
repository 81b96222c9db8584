#pragma once

#include <QScrollArea>

// A page of the settings panel's tab widget: it holds one tab and scrolls it
// up and down when the screen is too short for the whole tab. It is never
// narrower than the tab's own minimum plus the vertical scroll bar, so
// nothing is cut at the right and nothing scrolls sideways; it asks for the
// tab's preferred size, so on a tall enough screen nothing scrolls at all.
//
// The mouse wheel scrolls the page even where it turns over a drop-down
// list or a spin box: only a control the user has clicked into (that has
// the focus) takes the wheel, so scrolling past the solver or a zone radius
// never changes it.
class PanelPage : public QScrollArea
{
    Q_OBJECT
public:
    explicit PanelPage(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    // The tab's layout changed (a row added, a text grown): the page's own
    // size hints change with it. A wheel turned over an unfocused control
    // scrolls the page.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Watches the wheel of the tab's drop-down lists and spin boxes, those
    // added since the last time too.
    void showEvent(QShowEvent *event) override;

private:
    // The width the page adds to its tab: the vertical scroll bar and the
    // frame.
    int addedWidth() const;
};
