#include "settings/panel_page.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

namespace {
// Drop-down lists and spin boxes change their value with the wheel.
bool turnsWithTheWheel(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object)
        || qobject_cast<const QAbstractSpinBox *>(object);
}
} // namespace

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

void PanelPage::showEvent(QShowEvent *event)
{
    if (QWidget *tab = widget()) {
        for (QWidget *control : tab->findChildren<QWidget *>()) {
            if (!turnsWithTheWheel(control))
                continue;
            // Not focused by the wheel either, so that turning it over the
            // control does not make the control take the next turn.
            if (control->focusPolicy() == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
            control->installEventFilter(this);
        }
    }
    QScrollArea::showEvent(event);
}

bool PanelPage::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll area watches its widget already; a layout request of the
    // tab comes through here too.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    if (event->type() == QEvent::Wheel && turnsWithTheWheel(watched)
        && !static_cast<QWidget *>(watched)->hasFocus()) {
        QCoreApplication::sendEvent(verticalScrollBar(), event);
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}
