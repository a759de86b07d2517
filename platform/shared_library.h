#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A shared library loaded by its absolute path with dlopen, never through the loader's search
// path or the working folder, and unloaded in the destructor. Symbols are looked up by name.
// One thread at a time.
class SharedLibrary {
public:
    // Not loaded.
    SharedLibrary() = default;
    // Loads the library at path; a relative path is refused. Loaded() tells the outcome and
    // Error() why it failed.
    explicit SharedLibrary(const std::filesystem::path& path);
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // Why the load failed; empty when it succeeded.
    const std::string& Error() const { return error_; }
    // The address of the exported symbol, or null when the library lacks it or is not loaded.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
