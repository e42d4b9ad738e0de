#pragma once

#include <QString>
#include <QtGlobal>

// Texts and style sheets of the connection wizard's rows.
namespace kvo::ui {

inline const QString styleBoldText = QStringLiteral("QLabel{ font-weight: bold; }");
inline const QString styleErrorText = QStringLiteral("QLabel{ font-weight: bold; color: red; }");

// Translated where they are used, in the wizard logic's context; %1 is the chip or board name.
inline constexpr const char *boardConnectTemplate =
    QT_TRANSLATE_NOOP("kvo::ui::ConnectionWizardLogic", "Connecting %1 compatible evaluation board...");
inline constexpr const char *boardVerifyTemplate =
    QT_TRANSLATE_NOOP("kvo::ui::ConnectionWizardLogic", "Verifying %1 evaluation board firmware...");

} // namespace kvo::ui
