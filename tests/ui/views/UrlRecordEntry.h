#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include "support/ModalAnswerer.h"

// The answer to the NDEF editor dialog that picks the URL record, enters the address with no
// prefix and presses OK, for the views that open the dialog.
inline ModalAnswerer::Action enterUrl(const QString &address)
{
    return [address](QWidget *dialog) {
        auto *type = dialog->findChild<QComboBox *>(QStringLiteral("messageType"));
        auto *url = dialog->findChild<QWidget *>(QStringLiteral("urlRTD"));
        QVERIFY(type && url);
        type->setCurrentIndex(4);
        auto *prefix = url->findChild<QComboBox *>(QStringLiteral("urlType"));
        auto *edit = url->findChild<QLineEdit *>(QStringLiteral("urlAddr"));
        QVERIFY(prefix && edit);
        prefix->setCurrentIndex(0);
        edit->setText(address);
        qobject_cast<QDialog *>(dialog)->accept();
    };
}
