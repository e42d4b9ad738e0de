/*
 * Checks the about box against a widget parent and a ModalAnswerer, which answers the modal boxes
 * it opens. The checks cover the title built from the given text, the description and version
 * label, the logo size, the library credits, the About Qt box and closing by OK or Escape.
 */
#include "app/AboutDialog.h"
#include "support/FindChild.h"
#include "support/ModalAnswerer.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using kvo::ui::AboutDialog;

class tst_AboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void showsProductAndVersion();
    void creditsTheLibrariesUsed();
    void aboutQtButton();
    void okAndEscapeClose_data();
    void okAndEscapeClose();
};

void tst_AboutDialog::showsProductAndVersion()
{
    // The box gets a real parent, so the check below can compare parentWidget against it.
    QWidget window;
    AboutDialog about(QStringLiteral("* a.vltmox - KVO7xxK MOX Config Tool 1.5.0"), &window);
    QCOMPARE(about.windowTitle(), QStringLiteral("About * a.vltmox - KVO7xxK MOX Config Tool 1.5.0"));
    QCOMPARE(about.parentWidget(), &window);
    QVERIFY(!(about.windowFlags() & Qt::WindowContextHelpButtonHint));
    // The version line follows the product description after a line break.
    QCOMPARE(child<QLabel>(&about, "textLabel")->text(),
             QStringLiteral("Configuration Utility for KVO7xxK. \nMade by the reader tools team of Vorlant "
                            "Electronics Corp.\nVersion: 1.5.0"));
    // pixmap() returns the label's pixmap by value, so the logo's size can be checked directly.
    const QPixmap logo = child<QLabel>(&about, "iconLabel")->pixmap();
    QVERIFY(!logo.isNull());
    QCOMPARE(logo.size(), QSize(96, 96));
}

void tst_AboutDialog::creditsTheLibrariesUsed()
{
    AboutDialog about(QStringLiteral("title"), nullptr);
    auto *notice = child<QLabel>(&about, "trademarks");
    // The credits hold links that must open in the system browser when clicked.
    QVERIFY(notice->openExternalLinks());
    QVERIFY(notice->wordWrap());
    QCOMPARE(notice->font().weight(), QFont::Normal);
    const QString text = notice->text();
    // Each credit is its own message in QVERIFY2, so a failure names the text that is missing.
    for (const char *credit : {"Qt cross-platform application and UI framework", "https://www.qt.io/", "LGPL",
                               "<b>About Qt</b>", "Qt Charts", "nlohmann/json", "MIT License"}) {
        QVERIFY2(text.contains(QLatin1String(credit)), credit);
    }
    QVERIFY(!text.contains(QLatin1String("Qwt"))); // a library this build does not use
}

void tst_AboutDialog::aboutQtButton()
{
    AboutDialog about(QStringLiteral("title"), nullptr);
    about.show();
    ModalAnswerer answerer;
    // The answerer is queued before the click, and done() is checked right after it, so the About
    // Qt box must have been shown and answered before the click returned.
    answerer.press(QDialogButtonBox::Ok);
    QTest::mouseClick(child<QPushButton>(&about, "btnAboutQt"), Qt::LeftButton);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QVERIFY(answerer.errors().isEmpty());
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("About Qt"));
    // The About Qt box belongs to the about box, not to the application.
    QCOMPARE(answerer.seen().at(0).parent.data(), static_cast<QWidget *>(&about));
    QVERIFY(about.isVisible()); // the about box stays
}

void tst_AboutDialog::okAndEscapeClose_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("ok") << false;
    QTest::newRow("escape") << true;
}

void tst_AboutDialog::okAndEscapeClose()
{
    QFETCH(bool, escape);
    AboutDialog about(QStringLiteral("title"), nullptr);
    ModalAnswerer answerer;
    // The callback runs once exec has shown the box modally; exec returns only after the callback
    // closes it.
    answerer.then([escape](QWidget *modal) {
        if (escape)
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // Escape rejects the box and OK accepts it, which the two data rows tell apart.
    QCOMPARE(about.exec(), escape ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QVERIFY(answerer.done());
}

// QTEST_MAIN builds the widget application that these dialog tests need.
QTEST_MAIN(tst_AboutDialog)
#include "tst_AboutDialog.moc"
