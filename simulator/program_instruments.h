#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "simulator/cell_models.h"
#include "simulator/program_instruments_cells.h"

namespace platform {
class IClock;
class ID2xx;
}  // namespace platform

namespace simulator {

class DirectAnswers;
class RunModel;
class SimulatedInstrument;

// The simulated instruments of a program started with --simulated-instruments=N: N instruments
// behind simulated FTDI bridges with the serials "KXA90001", "KXA90002", ... (the device box
// lists them as "A90001", ...), each with the cell given (by default the redox couple of
// program_instruments_cells.h, which also reads the --simulated-cell option), firmware 454,
// the run model for methods and the direct-control answers for the connect procedure, the
// direct page and the slot dialog.
//
// They sit behind one D2XX layer (D2xx()) that the port manager takes in place of the
// program's own back end: the real back end's devices, when one is given, are listed first and
// reached through it unchanged; the simulated ones follow. The instruments' world runs on a
// virtual clock of its own that catches up with the real clock at every call into the layer,
// so records stream in real time while the host reads, and a read or write time-out waits in
// real time on the real clock. The bridges keep no call or write logs, so the program can run
// for days.
//
// The real clock and the real back end must outlive this object; the port manager must close
// its ports before it dies. GUI thread only.
class ProgramInstruments {
public:
    static constexpr std::size_t kMaxInstruments = 24;  // one per channel at most

    // count: 1..kMaxInstruments, else std::invalid_argument. clock: the program's real clock
    // (platform::SteadyClock). real: the program's own D2XX back end, or null for simulated
    // instruments only. cell: the cell of every instrument.
    ProgramInstruments(std::size_t count, platform::IClock& clock, platform::ID2xx* real = nullptr,
                       const CellModel& cell = ProgramCells().front().make());
    ~ProgramInstruments();
    ProgramInstruments(const ProgramInstruments&) = delete;
    ProgramInstruments& operator=(const ProgramInstruments&) = delete;

    // The layer to hand to the port manager: PortLibraries{instruments.D2xx(), ...}.
    platform::ID2xx& D2xx();

    std::size_t Count() const;
    // The 8-character USB serial of instrument index (0-based): "KXA90001" for 0.
    static std::string SerialNumber(std::size_t index);

    // Keeps each instrument's record ("<USB serial>.kos" in folder, made when missing) as an
    // instrument keeps its memory: read now when present, written whenever the host writes a
    // block or a calibration routine changes it. Without this call every instrument starts
    // from its defaults. Throws platform::FileError when a present file cannot be read.
    void KeepMemoryIn(const std::filesystem::path& folder);

    // Instrument index (0-based) and its models, for demonstrations and tests; index below
    // Count(), else std::out_of_range.
    SimulatedInstrument& Instrument(std::size_t index);
    RunModel& Model(std::size_t index);
    DirectAnswers& Answers(std::size_t index);

private:
    class Layer;
    struct Unit;

    std::unique_ptr<Layer> layer_;
};

}  // namespace simulator
