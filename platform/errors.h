#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A value does not fit its integer field, or an index lies outside its declared bounds.
// Integer conversions raise this instead of wrapping.
class RangeError : public std::runtime_error {
public:
    RangeError() : std::runtime_error("Range check error") {}
    explicit RangeError(const std::string& message) : std::runtime_error(message) {}
};

// An integer sum or product, or a real value stored in a too-small format, overflowed.
class OverflowError : public std::runtime_error {
public:
    OverflowError() : std::runtime_error("Integer overflow") {}
    explicit OverflowError(const std::string& message) : std::runtime_error(message) {}
};

// A text is not a valid number ("'abc' is not a valid floating point value").
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const std::string& message) : std::runtime_error(message) {}
};

// A file could not be read or written; the message names the path and the reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace platform
