#pragma once

namespace platform {

// An open file descriptor, closed when the object goes unless Close() was called first.
class Descriptor {
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int Get() const { return fd_; }
    // close()'s result; the descriptor is gone either way.
    int Close() noexcept;

private:
    int fd_;
};

}  // namespace platform
