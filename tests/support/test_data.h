#pragma once

#include <filesystem>

// The source tree's tests/ folder, where the checked-in test data live. Taken from the build,
// not from __FILE__, which a compiler cache may have written relative to another folder.
inline std::filesystem::path TestsFolder() { return KELVO_TESTS_DIR; }
