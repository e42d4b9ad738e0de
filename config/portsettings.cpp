#include "config/portsettings.h"

#include "config/ConnectionDialog.h"
#include "config/ConnectionWizardLogic.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "hip/BoardData.h"
#include "hip/SerialPortEnumerator.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

#include <memory>

namespace kvo::config {

namespace {

QString portKey(const QString &device)
{
    return DEVICE_PORT_NODE + device;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("kvo::config", text);
}

} // namespace

QString storedSerialPort(const QString &device)
{
    const QString stored = QSettings().value(portKey(device)).toString();
    return stored == NO_SERIAL_PORT_SEL ? QString() : stored;
}

QString getConfiguredSerialPort(QWidget *parent, const QString &device, bool reportErrors)
{
    const QString name = device.isEmpty() ? getSerialDeviceNames().first() : device;
    // No port is looked for when none was chosen.
    const QString stored = storedSerialPort(name);
    if (stored.isEmpty()) {
        if (reportErrors) {
            QMessageBox::warning(
                parent, tr("No serial port configured"),
                tr("To configure the port, use the Connection Wizard in the toolbar for the %1 device!")
                    .arg(name),
                QMessageBox::Ok, QMessageBox::NoButton);
        }
        return {};
    }
    // The one port, not a list of them all: this runs on the GUI thread as a start is pressed.
    if (kvo::hip::SerialPortEnumerator::isPresent(stored))
        return stored;
    if (reportErrors) {
        QMessageBox::critical(nullptr, tr("Port error"),
                              tr("Board not connected.\nMake sure the device is plugged in."),
                              QMessageBox::Ok, QMessageBox::NoButton);
    }
    return {};
}

std::optional<kvo::model::BoardData> scanForBoards(QWidget *parent)
{
    // On the heap: a parent that goes away during the modal loop takes the dialog with it.
    const QPointer<ui::ConnectionDialog> guard = new ui::ConnectionDialog(getSerialDeviceNames(), parent);
    const int result = guard->exec();
    if (!guard)
        return std::nullopt;
    const std::unique_ptr<ui::ConnectionDialog> dialog(guard.data());

    // A rejected dialog has cleared its ports, so an aborted wizard stores nothing.
    const QString port = dialog->logic()->port(DEVICE_NAME_EVALBOARD);
    if (!port.isEmpty() && port != NO_SERIAL_PORT_SEL) {
        QSettings settings;
        settings.setValue(portKey(DEVICE_NAME_EVALBOARD), port);
        settings.sync();
    }
    if (result != QDialog::Accepted)
        return std::nullopt;

    const kvo::hip::BoardTypeList boards = dialog->logic()->removeBoards();
    return kvo::model::BoardData{
        kvo::hip::getBoardListMemberValue(boards, &kvo::hip::BoardData::boardName),
        kvo::hip::getBoardListMemberValue(boards, &kvo::hip::BoardData::siliconName),
        kvo::hip::getBoardListMemberValue(boards, &kvo::hip::BoardData::antennaName),
    };
}

} // namespace kvo::config
