/*
 * Defines the host interface's virtual destructor out of line, in one place.
 */
#include "remote/command_host.h"

namespace remote {

ICommandHost::~ICommandHost() = default;

}  // namespace remote
