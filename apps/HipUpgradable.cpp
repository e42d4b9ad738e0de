#include "apps/HipUpgradable.h"

#include "apps/logging.h"
#include "hip/CommException.h"
#include "hip/HipCmdException.h"
#include "hip/HipComm.h"
#include "hip/HipFirmware.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>

#include <exception>
#include <memory>

namespace kvo::apps {

namespace {

// A failure without a text would read as success to the caller.
QString failureText(const std::exception &e, const QString &port)
{
    const QString text = QString::fromUtf8(e.what());
    if (!text.isEmpty())
        return text;
    return QCoreApplication::translate("kvo::apps::HipUpgradable", "The serial port %1 cannot be used.")
        .arg(port);
}

} // namespace

HipUpgradable::HipUpgradable()
{
    // Not a blocking queued call: abort() occupies the thread that would answer it.
    connect(this, &HipUpgradable::initiateFWUpgradeRequest, this, &HipUpgradable::relayFWUpgradeRequest,
            Qt::DirectConnection);
}

HipUpgradable::~HipUpgradable() = default;

void HipUpgradable::checkUserFWUpgradeRequest(bool &doUpgrade)
{
    emit checkUserFWUpgrade(doUpgrade);
}

std::pair<QString, std::vector<kvo::hip::BoardData>>
HipUpgradable::switchModeWithFWUpgradeCheck(const QString &port, kvo::hip::Mode mode,
                                            kvo::hip::DeviceType type)
{
    const auto askUpgrade = [this](bool &doUpgrade) {
        if (QThread::currentThread() == thread())
            checkUserFWUpgradeRequest(doUpgrade);
        else
            emit initiateFWUpgradeRequest(doUpgrade);
    };
    try {
        kvo::hip::HipFirmware firmware(std::make_unique<kvo::hip::HipComm>(port));
        return {QString(), firmware.initHipDevice(mode, type, askUpgrade, false)};
    } catch (const kvo::hip::HipCmdException &e) {
        return {failureText(e, port), {}};
    } catch (const kvo::hip::CommException &e) {
        const QString text = failureText(e, port);
        qCWarning(lcApps).noquote() << "Board check on" << port << "failed:" << text;
        return {text, {}};
    }
}

void HipUpgradable::cancelFWUpgradeQuestion()
{
    const QMutexLocker lock(&m_questionMutex);
    m_questionAnswered.wakeAll();
}

void HipUpgradable::relayFWUpgradeRequest(bool &doUpgrade)
{
    QMutexLocker lock(&m_questionMutex);
    if (isInterruptionRequested())
        return;
    const uint64_t question = ++m_lastQuestion;
    m_openQuestion = question;
    QMetaObject::invokeMethod(
        this, [this, question] { askOnOwnThread(question); }, Qt::QueuedConnection);
    while (m_openQuestion == question && !isInterruptionRequested())
        m_questionAnswered.wait(&m_questionMutex);
    if (m_openQuestion == question) {
        m_openQuestion = 0;
        qCDebug(lcApps) << "Firmware upgrade question cancelled by a stop request";
        return;
    }
    doUpgrade = m_answer;
}

void HipUpgradable::askOnOwnThread(uint64_t question)
{
    {
        const QMutexLocker lock(&m_questionMutex);
        if (m_openQuestion != question)
            return; // cancelled before the question could be shown
    }
    // The question's box runs an event loop, in which the view that owns this object can go, and
    // this object with it. Its destructor has released the worker already.
    const QPointer<HipUpgradable> asker(this);
    bool doUpgrade = false;
    checkUserFWUpgradeRequest(doUpgrade);
    if (!asker)
        return;
    const QMutexLocker lock(&m_questionMutex);
    if (m_openQuestion != question)
        return; // cancelled while the user was asked: the answer comes too late
    m_answer = doUpgrade;
    m_openQuestion = 0;
    m_questionAnswered.wakeAll();
}

} // namespace kvo::apps
