#pragma once

#include <QLabel>
#include <QString>

// A one-line label for a text that may be longer than the room it gets (a
// file name and its size): too wide, it is shortened in the middle, so its
// start and its end (the extension, the size) stay readable, and the whole
// text is its tooltip. It takes the width the layout gives it and asks for
// none of its own.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The whole text, and the tooltip (the text itself when empty). A text
    // given with setText() instead is shown as a plain label shows it.
    void setFullText(const QString &text, const QString &toolTip = QString());
    QString fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showElided();

    QString m_fullText;
    bool m_fullTextSet = false;
};
