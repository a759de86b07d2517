/*
 * Words system errors: ErrorReason turns an error number into its reason, and FileErrorText sets a
 * reason behind the verb and path.
 */
#include "platform/errors.h"

#include <cstring>

#include "platform/number_text.h"

namespace platform {

std::string ErrorReason(int errnoValue) {
    const char* text = ::strerrordesc_np(errnoValue);
    return text != nullptr ? std::string(text) : "error " + IntToStr(errnoValue);
}

std::string ErrorReason(const std::error_code& error) {
    // Both categories carry errno values here, so the number goes through the untranslated lookup
    // instead of message().
    if (error.category() == std::system_category() || error.category() == std::generic_category())
        return ErrorReason(error.value());
    return error.message();
}

std::string FileErrorText(std::string_view verb, const std::filesystem::path& path,
                          std::string_view reason) {
    std::string text = "cannot ";
    text.append(verb).append(" '").append(path.string()).append("': ").append(reason);
    return text;
}

}  // namespace platform
