#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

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

// The reason of a failed system call in English whatever the process locale: strerror and
// error_code::message() follow LC_MESSAGES, which Qt sets from the user's environment, and a
// message must read the same in every log and test. An errno value the C library does not
// know gives "error <n>"; an error_code of another category gives its own message.
std::string ErrorReason(int errnoValue);
std::string ErrorReason(const std::error_code& error);

// The one layout of a file error: "cannot <verb> '<path>': <reason>".
std::string FileErrorText(std::string_view verb, const std::filesystem::path& path,
                          std::string_view reason);

// A file could not be read or written; the message names the path and the reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message) : std::runtime_error(message) {}
    // FileErrorText(verb, path, reason).
    FileError(std::string_view verb, const std::filesystem::path& path, std::string_view reason)
        : std::runtime_error(FileErrorText(verb, path, reason)) {}
};

}  // namespace platform
