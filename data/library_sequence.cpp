/*
 * Walks a folder tree and returns the largest scan number found, from two sources: the records of
 * each folder index and the leading digits of data file and data set names. Both feed one running
 * maximum, so either can make up for the other. A damaged index does not stop the walk.
 */
#include "data/library_sequence.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>

#include "data/kxresultfiles_reflist.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameNumberDigits = 4;

// The number in front of a data file's or data set's name; -1 for other files.
std::int32_t NameNumber(const fs::path& file) {
    const fs::path extension = file.extension();
    if (extension != ".kdf" && extension != ".kds") return -1;
    const std::string name = file.filename().string();
    // At least one character must stand between the digits and the extension: 0042.kdf is refused,
    // 0042a.kdf gives 42.
    if (name.size() <= kNameNumberDigits + extension.string().size()) return -1;
    std::int32_t number = 0;
    for (std::size_t i = 0; i < kNameNumberDigits; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::int32_t HighestIndexed(const fs::path& indexFile) {
    std::int32_t highest = 0;
    try {
        TD_QRlist index;
        index.LoadFromFile(indexFile, true, true);
        for (std::int32_t i = 1; i <= index.Count(); ++i)
            highest = std::max(highest, index.Record(i).SequenceNumber);
    } catch (const std::exception&) {
        // The records read before a damaged line were taken; the file names still count.
    }
    return highest;
}

}  // namespace

std::int32_t HighestSequenceNumber(const fs::path& dataFolder) {
    // Starting at 0 lets the -1 of an unsuitable name drop out in std::max.
    std::int32_t highest = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(dataFolder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        // The separate error code makes a failed type query skip this entry only; an error in the
        // loop's own code would end the walk.
        if (!it->is_regular_file(typeError)) continue;
        const fs::path& file = it->path();
        if (file.filename() == kFolderIndexFileName)
            highest = std::max(highest, HighestIndexed(file));
        else
            highest = std::max(highest, NameNumber(file));
    }
    return highest;
}
