/*
 * Closes the held descriptor once: Close() leaves -1 behind, which the destructor skips.
 */
#include "platform/descriptor.h"

#include <unistd.h>

namespace platform {

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

int Descriptor::Close() noexcept {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
}

}  // namespace platform
