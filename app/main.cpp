// The program entry: the application, its program folder (settings and data) and the folder of
// what ships with it (beside the executable, or installed under the prefix), the instrument
// libraries (real bridges, HID instruments through kxhid and, on request, simulated
// instruments), the main window, and an orderly close when the process is asked to end.

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/connect_control.h"
#include "app/main_window_rules.h"
#include "app/shipped_folder.h"
#include "app/ui/gui_form.h"
#include "app/ui/start_problem_box.h"
#include "instrument/usb_atmel.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/atomic_file_writer.h"
#include "platform/clock.h"
#include "platform/d2xx_libftdi.h"
#include "platform/private_folder.h"
#include "platform/program_folder.h"
#include "remote/runtime_folder.h"
#include "simulator/program_instruments.h"
#include "simulator/program_instruments_cells.h"

namespace {

// The write end of the pipe the termination handler writes one byte into; the read end is
// watched on the GUI thread, so the handler itself does nothing but write.
int terminationPipe[2] = {-1, -1};

extern "C" void OnTerminate(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(terminationPipe[1], &byte, 1);
    errno = saved;
}

// SIGTERM closes the window the way Exit does, without the question. False when the pipe or
// the handler cannot be set up (the default action then stays).
bool CatchTermination() {
    if (pipe(terminationPipe) != 0) return false;
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &action, nullptr) == 0;
}

// One line per simulated cell for --help: its name, then what it is; the first is the default.
std::vector<std::string> CellLines() {
    std::vector<std::string> lines;
    for (const simulator::ProgramCell& cell : simulator::ProgramCells()) {
        std::string line(cell.name);
        line.resize(std::max<std::size_t>(line.size() + 1, 11), ' ');
        line += cell.description;
        if (lines.empty()) line += " (the default)";
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the application is made, so that they need no display.
    if (const std::optional<std::string> answer = InformationRequested(
            std::vector<std::string>(argv + 1, argv + argc), KELVO_VERSION, CellLines())) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(kProgramTitle);
    QApplication::setApplicationDisplayName(kProgramTitle);

    // Watched from the start: a start that waits in a message box must end on SIGTERM too.
    // Until the window is made, SIGTERM closes the box that is up, the window shows no other,
    // and the start ends there.
    TGUIForm* running = nullptr;
    bool terminated = false;
    std::unique_ptr<QSocketNotifier> termination;
    if (CatchTermination()) {
        termination = std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, [&] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = read(terminationPipe[0], &byte, 1);
            terminated = true;
            if (running != nullptr)
                running->CloseWithoutQuestion();
            else
                CloseActiveModal();
        });
    } else {
        std::fprintf(stderr, "KelvoSoft: SIGTERM will end the program without saving\n");
    }

    // The bytes as given, once Qt took its own options out: a file named in another encoding
    // than UTF-8 keeps the name it has on disk.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    ProgramArguments parsed;
    std::filesystem::path programFolder;
    std::optional<simulator::CellModel> simulatedCell;
    std::filesystem::path shippedFolder;
    try {
        simulatedCell = simulator::TakeSimulatedCellOption(arguments);
        parsed = ParseProgramArguments(arguments);
        programFolder = platform::ProgramFolderFromEnvironment();
        // KELVO_SHIPPED_FROM_BIN: the installed data folder seen from the installed program's.
        shippedFolder = ShippedFolder(platform::ExecutableFolder(), KELVO_SHIPPED_FROM_BIN);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "KelvoSoft: %s\n", error.what());
        std::fprintf(stdout, "KelvoSoft: not started; the reason stays shown until closed\n");
        std::fflush(stdout);
        ShowStartProblem(error.what());
        return 2;
    }

    // What writers killed mid-write left behind; those of other running programs stay.
    platform::RemoveDeadWritersTemporaries(programFolder);
    InstallParameterSetFactories(ProgramParameterFramework());
    platform::SteadyClock clock;
    clock.SetEventPump([] { QCoreApplication::processEvents(); });
    platform::LibFtdiD2xx bridges;
    // Simulated instruments are listed after the attached ones, behind the same layer.
    std::unique_ptr<simulator::ProgramInstruments> simulated;
    if (parsed.simulatedInstruments > 0)
        simulated = std::make_unique<simulator::ProgramInstruments>(
            static_cast<std::size_t>(parsed.simulatedInstruments), clock, &bridges, *simulatedCell);
    // What a service engineer writes to a simulated instrument is there at the next start,
    // as on an instrument.
    if (simulated) {
        try {
            simulated->KeepMemoryIn(programFolder / "simulated_instruments");
        } catch (const std::exception& error) {
            std::fprintf(stderr,
                         "KelvoSoft: the simulated instruments start from their "
                         "defaults: %s\n",
                         error.what());
        }
    }
    platform::ID2xx& instruments = simulated ? simulated->D2xx() : bridges;
    const KxhidBinding kxhid = LinkedKxhid();

    GuiFormServices services{clock, PortLibraries{instruments, &kxhid}, programFolder,
                             parsed.files};
    services.shippedFolder = shippedFolder;
    services.remoteFolder = remote::DefaultRuntimeFolder();
    services.hidTableFolder = platform::UserRuntimeFolder(platform::kHidTableFolderName);
    services.askedToEnd = &terminated;
    TGUIForm form(services);
    // The message said why; a program without its status map does not run.
    if (!form.StatusMapProblem().empty()) return 1;
    for (const std::string& note : form.StartNotes())
        std::fprintf(stderr, "KelvoSoft: %s\n", note.c_str());
    if (terminated) {
        form.CloseWithoutQuestion();
        return 0;
    }
    running = &form;
    form.show();
    std::fprintf(stdout, "KelvoSoft: running, program folder '%s'\n",
                 programFolder.string().c_str());
    std::fflush(stdout);
    const int status = QApplication::exec();
    running = nullptr;  // a SIGTERM while the window is torn down finds no window to close
    return status;
}
