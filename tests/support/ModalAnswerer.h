#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <utility>

// Answers the modal boxes and dialogs that the code under test opens, from inside their own
// event loops, and records what each one showed. Each modal widget that appears gets the next
// answer of the list; once the list is used up, it is rejected, so a test never hangs on a box.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget *modal)>;

    struct Seen
    {
        QString className; // of the modal widget, with its namespace
        QString title;
        QString text; // a message box's text
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons; // a message box's button texts, in the order they were added
        QWidget *parent = nullptr;
    };

    explicit ModalAnswerer(QList<Answer> answers = {})
        : m_answers(std::move(answers))
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalAnswerer::poll);
        m_poll.start(5);
    }

    // Presses a standard button of a message box.
    static Answer press(QMessageBox::StandardButton button)
    {
        return [button](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal); box && box->button(button))
                box->button(button)->click();
            else
                reject()(modal);
        };
    }

    // Closes the widget as Escape would.
    static Answer reject()
    {
        return [](QWidget *modal) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        };
    }

    const QList<Seen> &seen() const { return m_seen; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_handled.contains(modal))
            return;
        m_handled.append(modal);
        m_seen.append(describe(modal));
        const Answer answer = m_answers.isEmpty() ? reject() : m_answers.takeFirst();
        answer(modal);
    }

    static Seen describe(QWidget *modal)
    {
        Seen seen;
        seen.className = QString::fromLatin1(modal->metaObject()->className());
        seen.title = modal->windowTitle();
        seen.parent = modal->parentWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(button->text());
        }
        return seen;
    }

    QList<Answer> m_answers;
    QList<Seen> m_seen;
    QList<QPointer<QWidget>> m_handled; // a deleted one turns null and matches nothing
    QTimer m_poll;
};
