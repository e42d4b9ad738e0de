#pragma once

#include "apps/HipAbortException.h"
#include "apps/HipApplication.h"
#include "apps/PendingRequest.h"
#include "hip/HipComm.h"
#include "hip/HipCommands.h"

#include <QMutex>
#include <QMutexLocker>

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// The smallest board application, for the tests and the benchmark of the application frame. It
// runs the board's host card emulation, which sends nothing by itself, so every event a test sees
// is one it made the board send. Its view hands it GPIO records, sent while it runs.
class FrameTestApp : public kvo::apps::HipApplication
{
public:
    using Clock = std::chrono::steady_clock;
    using RequiredConfiguration = kvo::apps::RequiredConfiguration;

    static constexpr uint8_t TEST_EVENT = 0x42; // a payload of exactly TEST_EVENT_SIZE bytes
    static constexpr std::size_t TEST_EVENT_SIZE = 4;
    static constexpr uint8_t REASON_EVENT = 0x43; // payload byte 0: the reason its handler returns

    explicit FrameTestApp(RequiredConfiguration required = RequiredConfiguration::Rf |
                                                           RequiredConfiguration::System |
                                                           RequiredConfiguration::Polling)
        : HipApplication(
              kvo::hip::Mode::Reader,
              {{TEST_EVENT, [this](const std::vector<uint8_t> &payload) { return onTestEvent(payload); }},
               {REASON_EVENT,
                [](const std::vector<uint8_t> &payload) { return kvo::apps::HipAbortStatus(payload[0]); }}})
        , m_required(required)
    {}
    ~FrameTestApp() override
    {
        abort();
        wait();
    }

    // GUI thread, as a view's setter: a GPIO record for the board, sent in the worker's next pass.
    void setRequest(std::vector<uint8_t> record)
    {
        m_request.set(std::move(record));
        dataAvailable();
    }

    // Set before start(); run on the worker. beforeStart runs in customRunner just before the start
    // command and may throw; duringPass at the start of each pass's handleUpdateRequests;
    // beforeStop before the stop sequence.
    std::function<void()> beforeStart;
    std::function<void()> duringPass;
    std::function<void()> beforeStop;

    // What the run saw. Any thread.
    std::vector<std::vector<uint8_t>> testEvents() const
    {
        const QMutexLocker lock(&m_seenMutex);
        return m_testEvents;
    }
    std::vector<Clock::time_point> testEventTimes() const
    {
        const QMutexLocker lock(&m_seenMutex);
        return m_testEventTimes;
    }
    std::vector<Clock::time_point> passes() const
    {
        const QMutexLocker lock(&m_seenMutex);
        return m_passes;
    }

protected:
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult, bool) override
    {
        runOnMainConnection(mainResult.second, m_required, [this](kvo::hip::HipComm &comm) {
            if (beforeStart)
                beforeStart();
            checkStartCommand(kvo::hip::hce(comm, true));
        });
    }

    void stopMeasurement() override
    {
        if (beforeStop)
            beforeStop();
        stopOnMainConnection([](kvo::hip::HipComm &comm) { return kvo::hip::hce(comm, false); });
    }

    bool handleUpdateRequests(bool &ackPending) override
    {
        {
            const QMutexLocker lock(&m_seenMutex);
            m_passes.push_back(Clock::now());
        }
        if (duringPass)
            duringPass();
        const auto request = m_request.take();
        if (!request)
            return true;
        ackPending = true;
        return kvo::hip::writeGpioConfig(*m_mainComm, *request).success();
    }

private:
    kvo::apps::HipAbortStatus onTestEvent(const std::vector<uint8_t> &payload)
    {
        if (!eventFits(payload, TEST_EVENT_SIZE, TEST_EVENT_SIZE, "Corrupt test event received"))
            return kvo::apps::HipAbortStatus::CommunicationError;
        const QMutexLocker lock(&m_seenMutex);
        m_testEvents.push_back(payload);
        m_testEventTimes.push_back(Clock::now());
        return kvo::apps::HipAbortStatus::NoAbort;
    }

    const RequiredConfiguration m_required;
    QMutex m_updateMutex; // the application's update lock
    kvo::apps::PendingRequest<std::vector<uint8_t>, QMutex> m_request{m_updateMutex};

    mutable QMutex m_seenMutex; // guards the three below
    std::vector<std::vector<uint8_t>> m_testEvents;
    std::vector<Clock::time_point> m_testEventTimes;
    std::vector<Clock::time_point> m_passes;
};
