#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the next modal dialog from inside its own event loop, so a test
// never waits for a click. The answer runs once, on the first modal widget
// seen; what it saw is kept for the test to check.
class ModalAnswer : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    explicit ModalAnswer(Answer answer)
        : m_answer(std::move(answer))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            m_timer.stop();
            m_title = modal->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                m_text = box->text();
            ++m_answered;
            m_answer(modal);
        });
        m_timer.start();
    }

    int answered() const { return m_answered; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }

    // Presses the message box button of that role.
    static Answer press(QMessageBox::StandardButton which)
    {
        return [which](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box && box->button(which))
                box->button(which)->click();
            else
                modal->close();
        };
    }
    // Chooses path in a file dialog (an empty path cancels it).
    static Answer choose(const QString &path)
    {
        return [path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed as a full path and accepted at once: the dialog's folder
            // listing loads in the background and must not get a say.
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(path);
            else
                dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        };
    }
    static Answer closeIt()
    {
        return [](QWidget *modal) { modal->close(); };
    }

private:
    Answer m_answer;
    QTimer m_timer;
    int m_answered = 0;
    QString m_title;
    QString m_text;
};
