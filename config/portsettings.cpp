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

QString getConfiguredSerialPort(QWidget *parent, const QString &device, bool reportErrors)
{
    const QString name = device.isEmpty() ? getSerialDeviceNames().first() : device;
    const QSettings settings;
    const QString key = portKey(name);
    const QString stored = settings.value(key).toString();
    // An absent key, an empty value and "<none>" all mean that no port was chosen; no port is
    // looked for then, which takes a scan of the system's ports.
    if (stored.isEmpty() || stored == NO_SERIAL_PORT_SEL) {
        if (reportErrors) {
            QMessageBox::warning(
                parent, tr("No serial port configured"),
                tr("To configure the port, use the Connection Wizard in the toolbar for the %1 device!")
                    .arg(name),
                QMessageBox::Ok, QMessageBox::NoButton);
        }
        return {};
    }
    if (const auto port = kvo::hip::SerialPortEnumerator::findPort(stored))
        return port->portName;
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
