/*
 * Derives the instrument's file name; lowercasing comes first, so one prefix test covers any case.
 */
#include "instrument/upload_name.h"

#include "platform/ascii_text.h"

std::string InstrumentFileName(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    for (char& c : name) c = platform::LowerAscii(c);
    // The matched prefix is eight characters long, so size() - 3 cannot wrap below zero.
    if (name.starts_with("firmware")) name.replace(name.size() - 3, 3, "exe");
    return name;
}
