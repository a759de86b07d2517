/*
 * Owns one dlopen handle: null means not loaded, and a move hands it over so that dlclose runs
 * once per load.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::SharedLibrary(const std::filesystem::path& path) {
    if (!path.is_absolute()) {
        error_ = "cannot load '" + path.string() + "': the path is not absolute";
        return;
    }
    // RTLD_NOW resolves undefined functions here, so a library that lacks one fails to load rather
    // than at a later call; RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* why = dlerror();
        error_ = "cannot load '" + path.string() + "': " + (why != nullptr ? why : "unknown");
    }
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Moving an object onto itself would close the handle and then keep it.
    if (this != &other) {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

void* SharedLibrary::Symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace platform
