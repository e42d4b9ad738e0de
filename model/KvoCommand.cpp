/*
 * Backs each command's status with one promise: the view sets it once and the sender takes its
 * future once.
 */
#include "model/KvoCommand.h"

namespace kvo::model::commands {

KvoCommand::~KvoCommand() = default;

void KvoCommand::setResult(unsigned short status) const
{
    m_promise.set_value(status);
}

std::future<unsigned short> KvoCommand::result() const
{
    return m_promise.get_future();
}

} // namespace kvo::model::commands
