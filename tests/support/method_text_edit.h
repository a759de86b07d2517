#pragma once

#include <gtest/gtest.h>

#include <string>

// The text of a method file ("path=value" lines ended by CR LF) with the value of line key
// replaced, as a hand edit leaves it. A text without that line fails the test.
inline std::string WithMethodValue(std::string text, const std::string& key,
                                   const std::string& value) {
    const std::size_t at = ("\r\n" + text).find("\r\n" + key + "=");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << key;
        return text;
    }
    text.replace(at, text.find('\r', at) - at, key + "=" + value);
    return text;
}
