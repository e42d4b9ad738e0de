#pragma once

#include "model/KvoCommand.h"

#include <future>
#include <memory>

namespace kvo::model::commands {

// Where a board application's worker hands its commands: a view, which handles them later on
// its own thread.
class IKvoCommandExecutor
{
public:
    // Takes ownership of command (not null) and returns the future of its status at once, from
    // any thread; the caller may drop the future.
    virtual std::future<unsigned short> execute(std::unique_ptr<KvoCommand> command) = 0;
    virtual ~IKvoCommandExecutor() = default;

protected:
    IKvoCommandExecutor() = default;
    IKvoCommandExecutor(const IKvoCommandExecutor &) = default;
    IKvoCommandExecutor &operator=(const IKvoCommandExecutor &) = default;
};

} // namespace kvo::model::commands
