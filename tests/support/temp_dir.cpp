/*
 * Creates the directory on construction and deletes it, best effort, on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in pattern.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary test directory from " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    // An exception leaving the destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
