#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "bench/run_size.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "data/explorer_index.h"
#include "data/kxresultfiles_reflist.h"
#include "data/main_window_links.h"
#include "data/ui/data_explorer.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/message_sink.h"

namespace {

namespace fs = std::filesystem;

const std::int32_t kRecords = bench_support::RunSize<std::int32_t>(10'000, 1'000);

void EnsureApplication() {
    static std::unique_ptr<QApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "explorer_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

// A project folder of kRecords data files (placeholders: the index already lists every one,
// so none is read) and a "files.idx" naming them all, as a year of measuring leaves it.
class Project {
public:
    Project()
        : root_(fs::temp_directory_path() /
                ("kelvo_explorer_bench_" + std::to_string(::getpid()))) {
        folder_ = root_ / "data" / "primary" / "Project_1";
        fs::create_directories(folder_);
        TD_QRlist index;
        index.SetCount(kRecords);
        for (std::int32_t i = 1; i <= kRecords; ++i) {
            const fs::path file = folder_ / (std::to_string(i) + "scan.kdf");
            std::ofstream(file) << "x";
            TD_QRobject& r = index.Record(i);
            r.SetDefaults();
            r.SequenceNumber = i;
            r.SetText(QRField::Identifier, "scan" + std::to_string(i));
            r.SetText(QRField::Description, "CV of sample " + std::to_string(i % 97));
            r.ScanCount = 1 + i % 3;
            r.Path = file.string();
        }
        index.SaveIndexFile(folder_ / kFolderIndexFileName);
    }
    ~Project() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;
    const fs::path& Root() const { return root_; }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path root_;
    fs::path folder_;
};

// Reading the index alone: the part of indexing that the reference list already did before.
void BM_ReadIndexReference(benchmark::State& state) {
    const Project project;
    for (auto _ : state) {
        TD_QRlist files;
        files.LoadFromFile(project.Folder() / kFolderIndexFileName, true, true);
        benchmark::DoNotOptimize(files.Count());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadIndexReference)->Unit(benchmark::kMillisecond);

// Indexing the folder: read, look for files the index lacks, write the index back.
void BM_IndexFolder(benchmark::State& state) {
    const Project project;
    TD_QRlist files;
    for (auto _ : state) {
        benchmark::DoNotOptimize(IndexFolder(files, project.Folder()));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_IndexFolder)->Unit(benchmark::kMillisecond);

// What a click on the project's node costs in the explorer: indexing and filling the list.
void BM_IndexAndFillList(benchmark::State& state) {
    EnsureApplication();
    InstallParameterSetFactories(ProgramParameterFramework());
    const Project project;
    DataHandlingOptions options;
    options.Load(project.Root());
    DataLibraryState libraryState;
    platform::VirtualClock clock;
    NullMainWindowLinks links;
    platform::NullMessageSink messages;
    TDatamanagerfrm window(links, options, libraryState, clock);
    window.Messages = &messages;
    window.resize(1000, 700);
    for (auto _ : state) {
        window.IndexFolder(project.Folder());
        benchmark::DoNotOptimize(window.fileListView()->topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    ProgramParameterFramework().Reset();
}
BENCHMARK(BM_IndexAndFillList)->Unit(benchmark::kMillisecond);

}  // namespace
