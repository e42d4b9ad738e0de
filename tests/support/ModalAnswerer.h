#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

// What a modal window showed when its answer was applied.
struct SeenModal
{
    QString className; // "QMessageBox", or the dialog's own class
    QString title;
    QString text; // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons; // a message box's standard buttons
    QPointer<QWidget> parent;
};

// Answers modal windows from inside their own event loops, one queued answer per window, in the
// order the windows open. A zero-time timer watches QApplication::activeModalWidget(). Queue the
// answers first, then run the code that opens the windows:
//     ModalAnswerer answerer;
//     answerer.press(QDialogButtonBox::Yes).reject();
//     view.openEditor();
//     QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
// A window whose answer cannot be applied (no such button) is rejected, so no test hangs in it.
class ModalAnswerer : public QObject
{
public:
    using Action = std::function<void(QWidget *modal)>;

    explicit ModalAnswerer(QObject *parent = nullptr)
        : QObject(parent)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::look);
    }

    // Presses a standard button of a message box, or of the button box of any other dialog.
    ModalAnswerer &press(QDialogButtonBox::StandardButton button)
    {
        return then([this, button](QWidget *modal) {
            QAbstractButton *target = nullptr;
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                target = box->button(QMessageBox::StandardButton(button));
            else if (auto *buttonBox = modal->findChild<QDialogButtonBox *>())
                target = buttonBox->button(button);
            if (target)
                target->click();
            else
                fail(modal, QStringLiteral("has no button %1").arg(int(button)));
        });
    }

    // Through the dialog's own accept() or reject(), as its buttons would.
    ModalAnswerer &accept() { return close(QDialog::Accepted); }
    ModalAnswerer &reject() { return close(QDialog::Rejected); }

    // Anything else, such as filling in a dialog and pressing its OK. The action runs inside the
    // window's modal loop and may open further modal windows, which the next answers handle.
    ModalAnswerer &then(Action action)
    {
        m_answers.push_back(std::move(action));
        m_timer.start();
        return *this;
    }

    // Leaves windows of this class (as SeenModal::className names it) alone and unrecorded: they
    // end by themselves, such as a scan dialog that closes once it has found a board.
    ModalAnswerer &letPass(const QString &className)
    {
        m_passed.append(className);
        return *this;
    }

    // True once every queued answer has been applied.
    [[nodiscard]] bool done() const { return m_answers.empty(); }
    [[nodiscard]] const QList<SeenModal> &seen() const { return m_seen; }
    [[nodiscard]] const QStringList &errors() const { return m_errors; }

private:
    ModalAnswerer &close(QDialog::DialogCode how)
    {
        return then([this, how](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (!dialog)
                fail(modal, QStringLiteral("is not a dialog"));
            else if (how == QDialog::Accepted)
                dialog->accept();
            else
                dialog->reject();
        });
    }

    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_answered || m_answers.empty())
            return;
        if (m_passed.contains(QString::fromLatin1(modal->metaObject()->className())))
            return;
        m_answered = modal;
        m_seen.append(describe(modal));
        Action action = std::move(m_answers.front());
        m_answers.pop_front();
        if (m_answers.empty())
            m_timer.stop();
        // Not from inside this timeout: a window the action opens runs a nested loop, in which
        // this timer must be free to fire again.
        QTimer::singleShot(0, modal, [modal, action = std::move(action)] { action(modal); });
    }

    void fail(QWidget *modal, const QString &why)
    {
        m_errors.append(QStringLiteral("\"%1\" %2").arg(modal->windowTitle(), why));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    static SeenModal describe(QWidget *modal)
    {
        SeenModal seen;
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.title = modal->windowTitle();
        seen.parent = modal->parentWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
        }
        return seen;
    }

    QTimer m_timer;
    std::deque<Action> m_answers;
    QPointer<QWidget> m_answered; // the window of the last answer, while it stays open
    QList<SeenModal> m_seen;
    QStringList m_errors;
    QStringList m_passed; // class names of the windows left alone
};
