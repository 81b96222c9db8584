#include "settings/field_width.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// QLineEdit's fixed margin on each side of its text, and room for the
// cursor after the last character.
constexpr int kInnerMargin = 2;
constexpr int kCursorWidth = 1;

// Keeps its line edit's minimum width at what the widest value needs.
class FieldWidth : public QObject
{
public:
    FieldWidth(QLineEdit *edit, const QString &widest)
        : QObject(edit)
        , m_edit(edit)
        , m_widest(widest)
    {
        edit->installEventFilter(this);
        // The layout gives the edit its minimum and, where there is room,
        // more; the edit's own preferred width plays no part.
        QSizePolicy policy = edit->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        edit->setSizePolicy(policy);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_edit
            && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
                || event->type() == QEvent::Polish))
            apply();
        return false;
    }

private:
    // The edit's width for m_widest, as QLineEdit::sizeHint() computes it
    // for its seventeen characters.
    void apply()
    {
        QStyleOptionFrame option;
        option.initFrom(m_edit);
        option.rect = m_edit->contentsRect();
        option.lineWidth = m_edit->hasFrame()
            ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_edit)
            : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QFontMetrics metrics = m_edit->fontMetrics();
        const QMargins text = m_edit->textMargins();
        const QMargins contents = m_edit->contentsMargins();
        const QSize inside(metrics.horizontalAdvance(m_widest) + 2 * kInnerMargin + kCursorWidth
                               + text.left() + text.right() + contents.left() + contents.right(),
                           metrics.height());
        const QSize outside
            = m_edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inside, m_edit);
        m_edit->setMinimumWidth(outside.width());
    }

    QLineEdit *const m_edit;
    const QString m_widest;
};

} // namespace

void fitLineEditTo(QLineEdit *edit, const QString &widest)
{
    new FieldWidth(edit, widest);
}
