#include "app/data_dialog_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/datahandoptions.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The dialog never opens in a folder that does not exist (the toolkit would then fall back to
// the working folder): each row makes the folders named and expects the first of the chain.
TEST(DataDialogFolder, TakesTheFirstFolderOfTheChainThatExists) {
    struct Case {
        std::vector<std::string> made;  // folders made below the program folder
        bool lastGiven;
        const char* expected;
    };
    const Case cases[] = {
        {{"last", "data/primary/Project_1"}, true, "last"},
        {{"data/primary/Project_1"}, true, "data/primary/Project_1"},  // the last one is gone
        {{"data/primary/Project_1"}, false, "data/primary/Project_1"},
        {{"data/primary"}, false, "data/primary"},
        {{"data"}, false, "data"},
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir temp;
        DataHandlingOptions options;
        ASSERT_TRUE(options.Load(temp.Path()).empty());
        for (const std::string& folder : c.made) fs::create_directories(temp / folder);
        const fs::path last = c.lastGiven ? temp / "last" : fs::path();
        const fs::path expected = *c.expected != '\0' ? temp / c.expected : temp.Path();
        EXPECT_EQ(DataDialogFolder(last, options), expected);
    }
}

}  // namespace
