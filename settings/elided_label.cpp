#include "settings/elided_label.h"

#include <QFontMetrics>

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text, const QString &toolTip)
{
    m_fullText = text;
    m_fullTextSet = true;
    setToolTip(toolTip.isEmpty() ? text : toolTip);
    showElided();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The height of one line; any width will do.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void ElidedLabel::showElided()
{
    // A text set as a plain label's (by the form) is shown as it is.
    if (!m_fullTextSet)
        return;
    const int room = contentsRect().width() - 2 * margin();
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, qMax(0, room)));
}
