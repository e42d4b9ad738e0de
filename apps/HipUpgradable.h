#pragma once

#include "hip/BoardData.h"
#include "hip/DeviceType.h"
#include "hip/Mode.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <cstdint>
#include <utility>
#include <vector>

namespace kvo::apps {

// The thread of a board application, and the board check before it runs: identification, MCU
// firmware upgrade with the user's consent, mode switch. The object lives on the thread that made
// it (the GUI thread); the worker asks the firmware question there and waits for the answer, and
// a request to stop the thread (abort()) answers an open question with no.
class HipUpgradable : public QThread
{
    Q_OBJECT
public:
    HipUpgradable();
    ~HipUpgradable() override;

signals:
    // The worker's firmware callback asks; relayed to the object's own thread.
    void initiateFWUpgradeRequest(bool &doUpgrade);
    // The firmware question, on the object's own thread. The view that starts the application
    // connects it directly and sets doUpgrade to true when the user agrees.
    void checkUserFWUpgrade(bool &doUpgrade);

public slots:
    // Object's thread: emits checkUserFWUpgrade. A receiver may delete this object meanwhile;
    // nothing of it is touched after the emission.
    void checkUserFWUpgradeRequest(bool &doUpgrade);

protected:
    // Identifies the board on port, upgrades its firmware where it differs and the user agrees, and
    // switches it into mode; the port is closed again. Returns an empty text and the boards reported,
    // or the reason the board cannot be used and no boards. Blocks the calling thread: the worker, or
    // the object's own thread, which then asks the question by a direct call.
    std::pair<QString, std::vector<kvo::hip::BoardData>>
    switchModeWithFWUpgradeCheck(const QString &port, kvo::hip::Mode mode, kvo::hip::DeviceType type);

    // Any thread, after requestInterruption(): a worker waiting for the answer goes on with no.
    void cancelFWUpgradeQuestion();

private:
    void relayFWUpgradeRequest(bool &doUpgrade); // worker
    void askOnOwnThread(uint64_t question);      // object's thread; may see the object go

    QMutex m_questionMutex; // guards m_openQuestion, m_lastQuestion and m_answer
    QWaitCondition m_questionAnswered;
    uint64_t m_openQuestion = 0; // the question the worker waits for; 0 when none
    uint64_t m_lastQuestion = 0;
    bool m_answer = false;
};

} // namespace kvo::apps
