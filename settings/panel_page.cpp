#include "settings/panel_page.h"

#include <QEvent>
#include <QScrollBar>

PanelPage::PanelPage(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The tab's background is the tab widget's own, as on a page without
    // scrolling.
    viewport()->setAutoFillBackground(false);
}

int PanelPage::addedWidth() const
{
    return verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

QSize PanelPage::minimumSizeHint() const
{
    QSize size = QScrollArea::minimumSizeHint();
    if (const QWidget *tab = widget())
        size.setWidth(qMax(size.width(), tab->minimumSizeHint().width() + addedWidth()));
    return size;
}

QSize PanelPage::sizeHint() const
{
    const QWidget *tab = widget();
    if (!tab)
        return QScrollArea::sizeHint();
    const QSize tabSize = tab->sizeHint().expandedTo(tab->minimumSizeHint());
    return QSize(tabSize.width() + addedWidth(), tabSize.height() + 2 * frameWidth());
}

bool PanelPage::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area watches its widget already; a layout request of the
    // tab comes through here too.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
