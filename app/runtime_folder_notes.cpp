/*
 * Prepares a per-user folder and turns a refusal into a status bar note that gives the consequence
 * and the reason.
 */
#include "app/runtime_folder_notes.h"

#include "platform/private_folder.h"

namespace {

std::string NoteOf(const char* without, const std::filesystem::path& folder) {
    // An empty reason means that the folder can be used.
    const std::string refused = platform::PreparePrivateFolder(folder);
    return refused.empty() ? std::string() : without + refused;
}

}  // namespace

std::string RemoteControlNote(const std::filesystem::path& runtimeFolder) {
    return NoteOf("No remote control: ", runtimeFolder);
}

std::string HidInstrumentsNote(const std::filesystem::path& tableFolder) {
    return NoteOf("No HID instruments: ", tableFolder);
}
