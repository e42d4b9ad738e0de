#pragma once

#include <future>

namespace kvo::model::commands {

// A request that a board application's worker hands to a view, answered with a 16-bit status.
// Created by the sending thread; once handed over, the view's queue owns it.
class KvoCommand
{
public:
    KvoCommand() = default;
    virtual ~KvoCommand();
    KvoCommand(const KvoCommand &) = delete;
    KvoCommand &operator=(const KvoCommand &) = delete;

    // Fulfils the promise; a second call throws std::future_error (promise_already_satisfied).
    void setResult(unsigned short status) const;
    // The future of the status, which can be taken once (std::future_error afterwards). A command
    // destroyed without a status leaves it with broken_promise.
    [[nodiscard]] std::future<unsigned short> result() const;

private:
    mutable std::promise<unsigned short> m_promise; // const operations fulfil and read it
};

} // namespace kvo::model::commands
