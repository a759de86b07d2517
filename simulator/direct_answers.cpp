/*
 * Plays the part of the instrument that answers the host directly: single commands, queries,
 * signal traces and the idle reports sent between runs. The object hooks itself in front of the
 * instrument's handlers, acts on what it knows and hands the rest to the handler that was there
 * before. Commands mostly just change the settings; a reading is worked out afresh from them when
 * asked for, by finding the load connected, the potential or current it is held at, and the last
 * change of that hold. The run model asks the same object which load is in place, and a run takes
 * over and leaves behind the same settings. So a direct reading, a trace and a run all see one
 * connection, one cell switch and one DAC.
 */
#include "simulator/direct_answers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "instrument/i_config.h"
#include "instrument/protocol_codes.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/cell_simulation.h"
#include "simulator/cell_traces.h"
#include "simulator/decoded_method.h"
#include "simulator/internal_loads.h"
#include "simulator/overload_status.h"
#include "simulator/run_model.h"
#include "simulator/run_model_codes.h"
#include "simulator/simulated_instrument.h"

namespace simulator {

namespace {

namespace layout = envoption_layout;

// 'B' codes the instrument keeps. TODO: take them from the link, as the 'C' and 'Q' codes
// are, once the unacknowledged command set names its codes instead of writing numbers.
constexpr std::uint8_t kCellConfigCommand = 0;
constexpr std::uint8_t kCalibrationRoutineCommand = 1;
constexpr std::uint8_t kDisconnectCommand = 3;
constexpr std::uint8_t kChannelNumberCommand = 5;
constexpr std::uint8_t kCellConnectionCommand = 16;
constexpr std::uint8_t kBistatModeCommand = 18;
constexpr std::uint8_t kCurrentRangeCommand = 19;
constexpr std::uint8_t kBistatRangeCommand = 20;
constexpr std::uint8_t kStabilityCommand = 23;
constexpr std::uint8_t kFilterCommand = 34;
constexpr std::uint8_t kAnalogInputCommand = 35;
constexpr std::uint8_t kDacCommand = 48;
constexpr std::uint8_t kDigitalOutputCommand = 57;
constexpr std::uint8_t kBistatPotentialCommand = 58;
constexpr std::uint8_t kResetIcalCommand = 90;
constexpr std::uint8_t kIcalLoadCommand = 92;
constexpr std::uint8_t kBoosterDefaultCommand = 112;
constexpr std::uint8_t kModuleRangeCommand = 131;
constexpr std::uint8_t kModuleOffsetModeCommand = 132;
constexpr std::uint8_t kModuleOffsetCommand = 133;
constexpr std::uint8_t kIdentifyCommand = 155;

constexpr std::uint8_t kCpuClockMHz = 20;
constexpr std::uint8_t kBoosterTypeRecord = 11;
// Samples of the signal trace and the current interrupt: each a current word and a potential
// word; the interval in 10 us.
constexpr std::size_t kTraceSampleBytes = 4;
constexpr long double kTraceIntervalUnitS = 1e-5L;
// The current-interrupt transient: the cell stays held for the first five samples.
constexpr std::size_t kHeldInterruptSamples = 5;

// Here `at` counts bytes, not words: the second parameter word of a command is at 2. The span must
// hold at least at + 2 bytes.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return platform::ReadU16Le(&bytes[at]);
}

// A cell that is no plain circuit under its hold after its history: settled under the hold
// before, then held for the time since the change, at least the clock's millisecond. The
// simulation takes a held interval in pieces that grow through it, so a long one would move
// the interface across its first piece, late: the time since is taken from a millisecond up,
// each interval at most three times the time before it. Without noise, as the reading adds
// none either.
CellReading HeldReading(const CellModel& cell, const CellHistory& history, const CellHold& hold) {
    constexpr long double kSettleS = 1e6L;
    constexpr long double kShortestS = 1e-3L;
    const auto simulation = SimulateCell(cell.WithNoise(CellNoise{}));
    const auto holdFor = [&](const CellHold& h, long double seconds) {
        return h.currentControlled ? simulation->HoldCurrent(h.value, seconds)
                                   : simulation->HoldPotential(h.value, seconds);
    };
    // The simulation keeps its state between holds, so this long hold leaves it settled under the
    // former hold and the pieces below carry on from there.
    holdFor(history.from, kSettleS);
    const long double total = std::max(history.sinceS, kShortestS);
    long double done = 0.0L;
    CellReading reading;
    // For a change 50 ms ago the pieces are 1, 3, 12 and 34 ms, the last cut from 48 ms to what
    // remains. Each full piece makes the time done four times as long, so the number of pieces
    // grows only with the logarithm of the time.
    for (long double piece = kShortestS; done < total; piece = 3 * done) {
        piece = std::min(piece, total - done);
        reading = holdFor(hold, piece);
        done += piece;
    }
    // Only the last piece's reading leaves here; its end is the present moment.
    return reading;
}

}  // namespace

DirectAnswers::DirectAnswers(SimulatedInstrument& instrument, RunModel& model,
                             platform::VirtualClock& clock)
    : instrument_(instrument), model_(model), clock_(clock) {
    conf_.SetRecord(model_.Record());
    InitConfigMemory();
    // The handlers already installed are saved before they are replaced: the new ones pass on to
    // them, and the destructor puts them back.
    nextFrame_ = instrument_.OnFrame;
    nextCommand_ = instrument_.OnCommand;
    nextQuery_ = instrument_.OnQuery;
    instrument_.OnFrame = [this](const HostFrame& frame) { return Frame(frame); };
    instrument_.OnCommand = [this](std::uint8_t code, std::span<const std::uint8_t> parameters) {
        return Command(code, parameters);
    };
    instrument_.OnQuery = [this](std::uint8_t code, std::span<const std::uint8_t> parameters,
                                 std::span<std::uint8_t, 8> result) {
        return Query(code, parameters, result);
    };
    nextExtendedQuery_ = instrument_.OnExtendedQuery;
    instrument_.OnExtendedQuery = [this](std::uint8_t code,
                                         std::span<const std::uint8_t> parameters) {
        return ExtendedQuery(code, parameters);
    };
    // Set before the actor is added, because the actor's waiting time is counted from it. The
    // first beat is thus due one full period after construction.
    lastReport_ = clock_.TickCount();
    actor_ = clock_.AddActor([this] { Tick(); },
                             [this] { return std::optional<std::uint32_t>(MsUntilBeat()); });
    // During a run the model asks here which load stands in for the cell, so a dummy or
    // calibration load chosen by direct commands is also what the run measures. An empty answer
    // means the cell itself.
    model_.LoadInPlace = [this] { return LoadInPlaceOfCell(); };
    model_.SecondLoadInPlace = [this] { return SecondLeadInPlaceOfCell(); };
    model_.ExternalInputV = [this] { return analogInputsV_[kExternalInput - 1]; };
    model_.OnRunEnd = [this] { LeaveCellAfterRun(); };
    nextScanStart_ = instrument_.OnScanStart;
    // The connection is made before the earlier handler runs, so whatever that one does at the
    // start of a scan already finds the run's load in place.
    instrument_.OnScanStart = [this] {
        ConnectForRun();
        if (nextScanStart_) nextScanStart_();
    };
}

// Every callback given out captures this object, so all of them are withdrawn here. The
// instrument's handlers go back to those saved at construction; a handler hooked on later would be
// dropped with them, so such objects must be destroyed first.
DirectAnswers::~DirectAnswers() {
    clock_.RemoveActor(actor_);
    model_.LoadInPlace = nullptr;
    model_.SecondLoadInPlace = nullptr;
    model_.ExternalInputV = nullptr;
    model_.OnRunEnd = nullptr;
    instrument_.OnFrame = nextFrame_;
    instrument_.OnCommand = nextCommand_;
    instrument_.OnQuery = nextQuery_;
    instrument_.OnExtendedQuery = nextExtendedQuery_;
    instrument_.OnScanStart = nextScanStart_;
}

// Channels count from 1, while the array counts from 0. Channel 0 and channels past the end throw
// and leave the inputs as they were.
void DirectAnswers::SetAnalogInput(std::size_t channel, long double volts) {
    if (channel < 1 || channel > analogInputsV_.size())
        throw std::out_of_range("analog input channel " + std::to_string(channel));
    analogInputsV_[channel - 1] = volts;
}

// Looks at a frame without using it up: the earlier handler still gets each one and its answer is
// the one returned.
std::optional<std::vector<std::uint8_t>> DirectAnswers::Frame(const HostFrame& frame) {
    // The size check guarantees one code byte and four parameter bytes, which is what lets
    // Unacknowledged read two words without checks of its own.
    if (frame.lead == 'B' && frame.body.size() == 5)
        Unacknowledged(frame.body[0], std::span(frame.body).subspan(1));
    // The first body byte is the block's number and the block's data begin at the fourth, so a 'P'
    // frame must have at least three body bytes.
    if (frame.lead == 'P') KeepBlock(frame.body[0], std::span(frame.body).subspan(3));
    return nextFrame_ ? nextFrame_(frame) : std::nullopt;
}

// Overwrites one block of the model's record. Numbers other than 1 to 3 are ignored, a short write
// leaves the tail of the block as it was, and bytes beyond the block's size are dropped.
void DirectAnswers::KeepBlock(std::uint8_t number, std::span<const std::uint8_t> bytes) {
    TEnvoptionfile& record = model_.Record();
    std::span<std::uint8_t> block;
    if (number == 1) block = record.FactoryOptionBlock();
    if (number == 2) block = record.PublicOptionBlock();
    if (number == 3) block = record.CalibrationBlock();
    if (block.empty()) return;
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    // The option and calibration queries read the new block from now on; the identity's
    // checksum stays the instrument's until the synchronisation command sets it.
    const auto identity = instrument_.Identity();
    model_.ServeRecord();
    instrument_.SetIdentity(identity);
    if (OnMemoryWritten) OnMemoryWritten();
}

// Carries out a 'B' command. There is no result to return, so a code not listed here simply
// changes nothing; Frame passes the frame on in either case.
void DirectAnswers::Unacknowledged(std::uint8_t code, std::span<const std::uint8_t> parameters) {
    switch (code) {
        case kCellConfigCommand:
            Configure(parameters[0]);
            break;
        case kCalibrationRoutineCommand:
            RunCalibrationRoutine(Word(parameters, 0), Word(parameters, 2));
            break;
        case kDisconnectCommand:
            // The connection and the DAC code stay, so switching the cell on again later resumes
            // the same hold, with its history starting from rest.
            settings_.cellOn = false;
            settings_.idleSampling = false;
            break;
        case kChannelNumberCommand:
            settings_.channelNumber = parameters[0];
            break;
        case kCellConnectionCommand: {
            // The hold has to be taken before any setting changes, since PresentHold computes it
            // from the settings. NoteStep then compares it with the hold after the change. The
            // other commands that use this pair depend on the same order.
            const std::optional<CellHold> before = PresentHold();
            settings_.connection = parameters[0];
            settings_.cellOn = parameters[1] != 0;
            settings_.internalDummy = DummyAfterConnecting(parameters[0], settings_.internalDummy);
            NoteStep(before);
            break;
        }
        case kCurrentRangeCommand:
            // A range number that is too high is taken as the highest range, so that later lookups
            // by range stay within the table.
            settings_.currentRange = std::min(parameters[0], I_config::kHighestRange);
            break;
        case kBistatModeCommand:
            settings_.bistatMode = parameters[0];
            break;
        case kBistatRangeCommand:
            settings_.bistatRange = std::min(parameters[0], I_config::kHighestBiStatRange);
            break;
        case kBistatPotentialCommand:
            settings_.bistatPotentialCode = Word(parameters, 0);
            break;
        case kStabilityCommand:
            settings_.stability = parameters[0];
            break;
        case kFilterCommand:
            settings_.filter = parameters[0];
            break;
        case kAnalogInputCommand:
            settings_.analogInput = parameters[0];
            break;
        case kDacCommand: {
            const std::optional<CellHold> before = PresentHold();
            settings_.dacCode = Word(parameters, 0);
            NoteStep(before);
            break;
        }
        case kDigitalOutputCommand:
            // Line 0 with off clears all lines.
            if (parameters[0] == 0 && parameters[1] == 0) settings_.digitalOutputs.fill(false);
            if (parameters[0] >= 1 && parameters[0] <= 3)
                settings_.digitalOutputs[parameters[0] - 1u] = parameters[1] != 0;
            break;
        case kResetIcalCommand:
            fixtures_.SetIcalLoad(0, 0);
            break;
        case kIcalLoadCommand:
            fixtures_.SetIcalLoad(parameters[0], parameters[1]);
            break;
        case kBoosterDefaultCommand:
            ++settings_.boosterDefaults;
            break;
        case kModuleRangeCommand:
            module_.SetRange(parameters[0]);
            break;
        case kModuleOffsetModeCommand:
            module_.SetOffsetMode(parameters[0]);
            break;
        case kModuleOffsetCommand:
            module_.SetOffset(Word(parameters, 0), Word(parameters, 2));
            break;
        case kIdentifyCommand:
            ++settings_.identifications;
            break;
        default:
            break;
    }
}

// Acts on a command and then always passes it on, known or not: the byte returned is the earlier
// handler's, or 0 when there is none.
std::uint8_t DirectAnswers::Command(std::uint8_t code, std::span<const std::uint8_t> parameters) {
    switch (code) {
        case direct_command::kSetIdleSampling:
            settings_.idleSampling = parameters[0] != 0;
            // Restarts the beat, so the first report comes a full period after the switch and not
            // after whatever was left of the period running.
            lastReport_ = clock_.TickCount();
            break;
        case direct_command::kSelectInternalDummy:
            // An unknown dummy is ignored and the old selection stays, unlike the ranges, which
            // are cut to the highest one.
            if (parameters[0] < kInternalDummyCount) settings_.internalDummy = parameters[0];
            break;
        case direct_command::kSetDummyCell:
            settings_.dummyCell = parameters[0] != 0;
            break;
        // The service window's switches act on the same cell switch, range and DAC as the
        // commands of a run and of the main window.
        case direct_command::kSetCellRelay: {
            const std::optional<CellHold> before = PresentHold();
            settings_.cellOn = parameters[0] != 0;
            NoteStep(before);
            break;
        }
        case direct_command::kSetCurrentRange:
            settings_.currentRange = std::min(parameters[0], I_config::kHighestRange);
            break;
        case direct_command::kSetPdac: {
            const std::optional<CellHold> before = PresentHold();
            settings_.dacCode = Word(parameters, 0);
            NoteStep(before);
            break;
        }
        case direct_command::kPlayTone:
            // Sounds are only logged: a word, then two single bytes, in the order they arrive.
            log_.tones.push_back({Word(parameters, 0), parameters[2], parameters[3]});
            break;
        case direct_command::kSetAudio:
            log_.audio.push_back(parameters[0] != 0);
            break;
        case direct_command::kWriteConfigByte:
            // The address is a single byte here, so only 0 to 255 can be written, while the query
            // that reads the memory takes its address as a word.
            configMemory_[parameters[0]] = parameters[1];
            break;
        case direct_command::kSetCalStick:
            fixtures_.SetStickPosition(parameters[0]);
            break;
        case direct_command::kItestLoadsOff:
            fixtures_.ItestLoadsOff();
            break;
        case direct_command::kSendItestCode:
            // The host adds 10 to the first word.
            fixtures_.ItestCode(static_cast<std::uint16_t>(Word(parameters, 0) - 10),
                                Word(parameters, 2));
            break;
        case direct_command::kSetId: {
            // The host's checksum of the blocks it now shares with the instrument.
            auto identity = instrument_.Identity();
            // The identity starts at the serial number, so the checksum's place in it is the
            // difference of the two offsets in the record. Only these four bytes change; the
            // command must bring at least four.
            std::copy_n(parameters.begin(), 4,
                        identity.begin() +
                            static_cast<std::ptrdiff_t>(layout::kInstrumentChecksum.Offset() -
                                                        layout::kInstrumentSerial.Offset()));
            instrument_.SetIdentity(identity);
            break;
        }
        default:
            break;
    }
    return nextCommand_ ? nextCommand_(code, parameters) : 0;
}

// Fills the eight result bytes for the codes known here and returns 0. Codes not known here go to
// the earlier handler with the same buffer, and its return value is passed back.
std::uint8_t DirectAnswers::Query(std::uint8_t code, std::span<const std::uint8_t> parameters,
                                  std::span<std::uint8_t, 8> result) {
    // Writes one of the four little-endian words of the result: word 1 is bytes 2 and 3.
    const auto put = [&](std::size_t word, std::uint16_t value) {
        platform::WriteU16Le(&result[2 * word], value);
    };
    switch (code) {
        case direct_query::kReadChannelNumber:
            put(0, settings_.channelNumber);
            put(1, firmware_);
            return 0;
        case direct_query::kReadHardwareInfo:
            put(0, model_.Record().Get(layout::kHardwareConfig));
            return 0;
        case direct_query::kReadAdc:
        case direct_query::kReadAdcAveraged: {
            // The default input is the cell: X its current, Y its potential.
            if (settings_.analogInput == 0) {
                const Reading reading = Read();
                put(0, reading.currentWord);
                put(1, reading.potentialWord);
                return 0;
            }
            // Setting n reads channels 2n - 1 and 2n: setting 3 gives channel 5 in the first word
            // and channel 6 in the second. Settings above 4 have no channels and leave the result
            // untouched.
            const std::size_t pair = settings_.analogInput;
            if (pair > 4) return 0;
            put(0, AnalogInputWord(2 * pair - 1));
            put(1, AnalogInputWord(2 * pair));
            return 0;
        }
        case direct_query::kReadDigitalIn1:
            result[0] = digitalIn_[0] ? 1 : 0;
            return 0;
        case direct_query::kReadDigitalIn2:
            result[0] = digitalIn_[1] ? 1 : 0;
            return 0;
        case direct_query::kSample: {
            // The order is the reverse of the ADC query above: potential first, then current. The
            // two words fill bytes 0 to 3, and the indices follow from byte 4.
            const Reading reading = Read();
            put(0, reading.potentialWord);
            put(1, reading.currentWord);
            // Gain indices 0, the current range, the second electrode's range.
            result[4] = 0;
            result[5] = 0;
            result[6] = settings_.currentRange;
            result[7] = settings_.bistatRange;
            return 0;
        }
        case direct_query::kReadAlarmState:
            // The state is computed for this moment and nothing is latched, so an overload
            // disappears from the answer as soon as its cause does.
            result[0] = Read().status;
            return 0;
        case direct_query::kReadTessel32Raw: {
            // The electrode number is echoed whatever it is; one outside 1 to the module's count
            // reads as 0 A and is not refused.
            const std::uint16_t electrode = Word(parameters, 0);
            put(0, electrode);
            put(1, ModuleWord(electrode >= 1 && electrode <= ElectrodeModule::kElectrodes
                                  ? ElectrodeCurrent(electrode)
                                  : 0.0L));
            return 0;
        }
        case direct_query::kSendCellBusCommand:
            // The answer's place depends on the form of the command: byte 4 without data, byte 5
            // with data.
            result[4] = CellBus(parameters, false);
            return 0;
        case direct_query::kSendCellBusCommandData:
            result[5] = CellBus(parameters, true);
            return 0;
        case direct_query::kReadCpuClock:
            result[0] = kCpuClockMHz;
            return 0;
        case direct_query::kReadSoftwareVersion:
            put(0, firmware_);
            put(1, kProgramNumber);
            return 0;
        case direct_query::kReadSerialNumber:
            PutSerialWords(result);
            return 0;
        case direct_query::kReadConfigByte:
            // A byte kept here takes precedence over the earlier handler, which is asked only for
            // addresses the map does not hold.
            if (const auto kept = configMemory_.find(Word(parameters, 0));
                kept != configMemory_.end()) {
                result[0] = kept->second;
                return 0;
            }
            return nextQuery_ ? nextQuery_(code, parameters, result) : 0;
        default:
            return nextQuery_ ? nextQuery_(code, parameters, result) : 0;
    }
}

// Takes over a configuration byte. The byte is kept even if it names no connection, but then the
// cell switch and the connection stay as they are.
void DirectAnswers::Configure(std::uint8_t byte) {
    settings_.cellConfig = byte;
    const std::optional<std::uint8_t> connection = ConnectionOfConfiguration(byte);
    if (!connection) return;
    const std::optional<CellHold> before = PresentHold();
    // A new configuration leaves the cell off; it takes a later command to switch it on, and its
    // history then starts from rest.
    settings_.cellOn = false;
    settings_.connection = *connection;
    // The path to the cell leaves the dummy cell switch open.
    if (RouteOf(*connection).load != CellRoute::Load::DummyBank) settings_.dummyCell = false;
    NoteStep(before);
}

// Connects what the method about to run asks for. The cell switch is not touched, and the change
// goes through NoteStep like any direct command, so the history is right if the cell is already
// on.
void DirectAnswers::ConnectForRun() {
    DecodedMethod method;
    try {
        // Decode throws for a malformed array; the settings are then left exactly as they were.
        method = DecodedMethod::Decode(instrument_.LastMethod());
    } catch (const std::invalid_argument&) {
        return;  // the run model refuses the array
    }
    const bool currentControlled = (method.configuration & run_codes::kCurrentControlled) != 0;
    std::optional<std::uint8_t> connection =
        method.connectTo ? ConnectionOfRun(*method.connectTo, currentControlled) : std::nullopt;
    // Remembered before the fallback below fills in a connection, because only a choice made by
    // the method itself may switch the dummy cell out.
    const bool named = connection.has_value();
    // Without a choice the run measures what is connected, the cell when nothing is.
    if (!connection && RouteOf(settings_.connection).load == CellRoute::Load::None)
        connection = ConnectionOfRun(0, currentControlled);
    // Nothing was named and something is already connected, for instance a dummy: the run takes it
    // as it is.
    if (!connection) return;
    const std::optional<CellHold> before = PresentHold();
    // A connection made anew selects its dummy; the one in place keeps the selection.
    if (*connection != settings_.connection)
        settings_.internalDummy = DummyAfterConnecting(*connection, settings_.internalDummy);
    settings_.connection = *connection;
    // The cell the method names is the cell, not a dummy the direct control switched in.
    if (named) settings_.dummyCell = false;
    NoteStep(before);
}

// Puts the cell into the state the method asks for at its end. The connection is the one the run
// used, so under current control the standby code is later read as a current, by SetCurrent. A
// cell left off gets the code of 0 V.
void DirectAnswers::LeaveCellAfterRun() {
    const DecodedMethod& method = model_.Method();
    settings_.cellOn = method.cellOnAfter;
    settings_.dacCode = method.cellOnAfter ? method.standbyCode : conf_.PotentialToDac(0.0L);
}

// The first load found wins: a dummy, then the internal calibration load, then whatever hangs on
// the cable. An empty result means that nothing replaces the cell, and callers then fall back to
// the model's own.
std::optional<CellModel> DirectAnswers::LoadInPlaceOfCell() const {
    if (std::optional<CellModel> dummy =
            DummyInPlace(settings_.connection, settings_.internalDummy, settings_.dummyCell))
        return dummy;
    if (std::optional<CellModel> ical = fixtures_.InternalLoad()) return ical;
    return fixtures_.CableLoad();
}

// What current can flow through now: empty while the cell switch is off or the connection leads to
// no load. PresentHold is empty in exactly the same cases.
std::optional<CellModel> DirectAnswers::Load() const {
    if (!settings_.cellOn || RouteOf(settings_.connection).load == CellRoute::Load::None)
        return std::nullopt;
    return LoadInPlaceOfCell().value_or(model_.Cell());
}

// Logs a cell bus command and returns the fixtures' answer to it. The word 0x0305 arrives as the
// bytes 05 and 03, which is command 3 to address 5.
std::uint8_t DirectAnswers::CellBus(std::span<const std::uint8_t> parameters, bool withData) {
    // Word 1 is the command times 256 plus the address; word 2 the data.
    log_.cellBus.push_back({parameters[1], parameters[0],
                            withData ? std::optional(Word(parameters, 2)) : std::nullopt});
    return fixtures_.CellBusCommand(parameters[0], parameters[1]);
}

// Stands in for a calibration routine of the instrument. A handler, if set, writes the record
// itself; otherwise the routine stores a recognisable value in the fields listed. Routines without
// fields leave the record alone, but it is still served again and the memory callback still
// called.
void DirectAnswers::RunCalibrationRoutine(std::uint16_t routine, std::uint16_t argument) {
    log_.routines.push_back({routine, argument});
    TEnvoptionfile& record = model_.Record();
    if (OnCalibrationRoutine) {
        OnCalibrationRoutine(routine, argument, record);
    } else {
        // The value tells which routine wrote it: routine 18 stores 0x8012.
        const auto trim = static_cast<std::uint16_t>(0x8000 + routine);
        switch (routine) {
            case 1:
                record.Set(layout::kInputChannelX.biasDac, trim);
                record.Set(layout::kInputChannelY.biasDac, trim);
                break;
            case 2:
                record.Set(layout::kPdacOffsetCode, trim);
                break;
            case 18:
                record.Set(layout::kBistatDac, trim);
                break;
            case 19:
                record.Set(layout::kAcDac0, trim);
                break;
            case 22:
                record.Set(layout::kAcDacAc, trim);
                break;
            default:
                break;
        }
    }
    // The calibration query reads the changed block; the identity stays the instrument's.
    const auto identity = instrument_.Identity();
    model_.ServeRecord();
    instrument_.SetIdentity(identity);
    if (OnMemoryWritten) OnMemoryWritten();
}

bool DirectAnswers::CurrentControlled() const {
    return RouteOf(settings_.connection).currentControlled;
}

long double DirectAnswers::SetCurrent() const {
    // The middle of the currents that the host turns into this code: the code is monotonic in
    // the current, so two bisections find where it steps to the code and past it.
    const std::uint8_t range = settings_.currentRange;
    // The search covers four times the range's full scale to either side of zero.
    const long double span = 4.0L * I_config::CurrentRangeFullScale(range, model_.Record());
    // Finds the lowest current whose code is at least the one given. The upper bound moves down
    // whenever the middle reaches the code, so it always marks a current that does; if none in the
    // span does, it stays at the span's end. This relies on the code never falling as the current
    // rises.
    const auto firstReaching = [&](long double code) {
        long double low = -span;
        long double high = span;
        for (int i = 0; i < 96; ++i) {
            const long double middle = (low + high) / 2;
            (conf_.CurrentToDac(range, middle) >= code ? high : low) = middle;
        }
        return high;
    };
    // If the host's code steps to this one at 1.0 uA and to the next at 1.2 uA, the result is 1.1
    // uA. The next code is formed in floating point, so 65535 does not wrap to 0.
    return (firstReaching(settings_.dacCode) + firstReaching(settings_.dacCode + 1.0L)) / 2;
}

// Loads that replace the cell have no voltage of their own; only the cell brings an open-circuit
// potential.
long double DirectAnswers::RestPotential() const {
    return LoadInPlaceOfCell() ? 0.0L : openCircuitV_;
}

// What the instrument imposes on the load now, in the terms of the load's model, or nothing when
// there is no load. Callers that have already found a load may therefore dereference the result.
std::optional<CellHold> DirectAnswers::PresentHold() const {
    const std::optional<CellModel> load = Load();
    if (!load) return std::nullopt;
    // A plain circuit rests at 0 V in its model; the cell's own rest potential is added to it.
    const long double restV = load->IsPlainCircuit() ? RestPotential() : 0.0L;
    return CurrentControlled()
               ? CellHold{true, SetCurrent()}
               : CellHold{false, model_.AppliedPotential(settings_.dacCode) - restV};
}

// Records a change of hold for the readings that follow. Call it after the settings have changed,
// with the hold taken before.
void DirectAnswers::NoteStep(const std::optional<CellHold>& before) {
    const std::optional<CellHold> after = PresentHold();
    if (!after) return;
    // A cell switched on starts from rest: a plain circuit at 0 V in its model, any other cell
    // at its own open circuit.
    const CellHold open = Load()->IsPlainCircuit() ? CellHold{} : CellHold{true, 0.0L};
    const CellHold from = before.value_or(open);
    // An unchanged hold keeps the old step and its time, so sending the same DAC code again does
    // not restart a transient. The exact comparison works because equal settings go through the
    // same arithmetic.
    if (from.currentControlled == after->currentControlled && from.value == after->value) return;
    // Only the latest step is kept: the load counts as settled under the hold before it, however
    // short that hold was.
    stepFrom_ = from;
    stepTick_ = clock_.TickCount();
}

// The history that the traces start from. A hold paired with itself means the load has already
// settled, which is used under current control and for cells that are not plain circuits; a plain
// circuit at a potential continues from its last step.
CellHistory DirectAnswers::History(const CellModel& load, const CellHold& hold) const {
    if (hold.currentControlled || !load.IsPlainCircuit()) return {hold, 0.0L};
    return StepHistory();
}

CellHistory DirectAnswers::StepHistory() const {
    const std::uint32_t since = platform::TicksSince(stepTick_, clock_.TickCount());
    // Clock ticks are milliseconds: 250 of them make 0.25 s.
    return {stepFrom_, since / 1000.0L};
}

// The current flowing now, in amperes: none without a load, the set current under current control,
// and otherwise the load's answer to its potential since the last step.
long double DirectAnswers::CellCurrent() const {
    const std::optional<CellModel> load = Load();
    if (!load) return 0.0L;
    if (CurrentControlled()) return SetCurrent();
    const CellHold hold = *PresentHold();
    // A plain circuit follows in closed form, so one interval of any length will do; the other
    // cells need the growing pieces of HeldReading.
    if (!load->IsPlainCircuit()) return HeldReading(*load, StepHistory(), hold).current;
    return PresentState(*load, History(*load, hold), hold).amperes;
}

// The potential across the cell now. Without a load it is the open-circuit value, and under
// potential control the applied one whatever the load; only under current control does the load
// decide.
long double DirectAnswers::CellPotential() const {
    const std::optional<CellModel> load = Load();
    if (!load) return openCircuitV_;
    if (!CurrentControlled()) return model_.AppliedPotential(settings_.dacCode);
    const long double amperes = SetCurrent();
    if (!load->IsPlainCircuit()) return HeldReading(*load, StepHistory(), *PresentHold()).potential;
    // Tested before the conductance, because a series capacitor without current stays at rest and
    // must not run to the rail.
    if (amperes == 0.0L) return RestPotential();
    const long double g = load->SteadyConductance();
    // A capacitor in series charges without end: the potential runs to the rail.
    if (g == 0.0L) return std::copysign(std::numeric_limits<long double>::infinity(), amperes);
    // The steady value, with no transient: 1 mA through a conductance of 0.001 S lies 1 V above
    // rest.
    return RestPotential() + amperes / g;
}

// Turns amperes and volts into the two ADC words and the status byte, for single readings and
// traces alike.
DirectAnswers::Reading DirectAnswers::Encode(long double amperes, long double volts) const {
    bool currentClipped = false;
    bool potentialClipped = false;
    Reading reading{};
    reading.currentWord =
        SaturatedWord(model_.MeanCurrentWord(settings_.currentRange, amperes), currentClipped);
    reading.potentialWord = SaturatedWord(model_.MeanPotentialWord(volts), potentialClipped);
    reading.status =
        OverloadBits(conf_, model_.Record(),
                     {settings_.currentRange, amperes, volts, analogInputsV_[kExternalInput - 1]});
    // Overload has two sources, the limits OverloadBits checks and a word that did not fit.
    // Clipping can only add its bit, never clear one already set.
    if (currentClipped) reading.status |= kCurrentOverloadBit;
    if (potentialClipped) reading.status |= kPotentialOverloadBit;
    return reading;
}

// Takes the present reading. With a second working electrode connected, its current replaces the
// potential word, while the status byte still describes the first electrode's current and
// potential; clipping of the second current sets no bit.
DirectAnswers::Reading DirectAnswers::Read() const {
    Reading reading = Encode(CellCurrent(), CellPotential());
    if (!RouteOf(settings_.connection).secondElectrode) return reading;
    bool beyondSpan = false;
    reading.potentialWord = SaturatedWord(
        model_.MeanSecondCurrentWord(settings_.bistatRange, SecondElectrodeCurrent()), beyondSpan);
    return reading;
}

std::optional<CellModel> DirectAnswers::SecondElectrodeLoad() const {
    if (!settings_.cellOn || !RouteOf(settings_.connection).secondElectrode) return std::nullopt;
    return SecondLeadInPlaceOfCell().value_or(model_.Cell());
}

std::optional<CellModel> DirectAnswers::SecondLeadInPlaceOfCell() const {
    // With a dummy or the internal calibration load switched in, the second lead reaches nothing,
    // which is modelled as a very large resistor instead of the cell.
    if (DummyInPlace(settings_.connection, settings_.internalDummy, settings_.dummyCell) ||
        fixtures_.InternalLoad())
        return CellModel::Resistor(kOpenOhms);
    return fixtures_.SecondElectrodeCableLoad();
}

long double DirectAnswers::SecondElectrodePotential() const {
    // The middle of the potentials the host codes as trunc((2.048 - E) * 65535 / 4.096).
    const long double own = 2.048L - (settings_.bistatPotentialCode + 0.5L) * 4.096L / 65535;
    // In scanning mode the electrode follows the first one at a fixed distance: with the cell at
    // 0.5 V and a code worth 0.2 V it sits at 0.3 V.
    return settings_.bistatMode != 0 ? CellPotential() - own : own;
}

// The second electrode has no step history, so its current is always the settled one.
long double DirectAnswers::SecondElectrodeCurrent() const {
    const std::optional<CellModel> load = SecondElectrodeLoad();
    return load ? SettledCurrent(*load, SecondElectrodePotential()) : 0.0L;
}

long double DirectAnswers::SettledCurrent(const CellModel& load, long double volts) const {
    // A circuit with a capacitor in series has no steady conductance and so gives 0 A here.
    if (load.IsPlainCircuit()) return (volts - RestPotential()) * load.SteadyConductance();
    const CellHold hold{false, volts};
    // Naming the same hold as past and present makes HeldReading settle the cell under it before
    // it reads.
    return HeldReading(load, {hold, 0.0L}, hold).current;
}

std::uint8_t DirectAnswers::StatusBits() const { return Read().status; }

std::optional<std::vector<std::uint8_t>> DirectAnswers::ExtendedQuery(
    std::uint8_t code, std::span<const std::uint8_t> parameters) {
    // These two blocks need no parameters, so they are answered before any are read.
    if (code == direct_query::kReadSettings) return SettingsBlock();
    if (code == direct_query::kReadTessel32Currents) return ModuleBlock();
    const bool trace = code == direct_query::kReadSignalTrace;
    if (!trace && code != direct_query::kReadCurrentInterrupt)
        return nextExtendedQuery_ ? nextExtendedQuery_(code, parameters) : std::nullopt;
    // Word 1 the bytes asked for, word 2 the sample interval.
    const std::size_t bytes = Word(parameters, 0);
    // An interval word of 50 is 0.5 ms. A word of 0 counts as 1, since the simulation needs an
    // interval longer than zero.
    const long double intervalS =
        std::max<std::uint16_t>(Word(parameters, 2), 1) * kTraceIntervalUnitS;
    // Rounded up to whole samples: a request for 10 bytes simulates three samples, 12 bytes, and
    // the block is cut back to 10 once it is filled.
    const std::size_t count = (bytes + kTraceSampleBytes - 1) / kTraceSampleBytes;
    std::vector<std::uint8_t> block(count * kTraceSampleBytes);
    // A signal trace is a transient whose cell is held for all its samples; the interrupt opens it
    // after the first few.
    const std::vector<TraceSample> samples =
        Samples(count, trace ? count : kHeldInterruptSamples, intervalS);
    for (std::size_t k = 0; k < count; ++k) {
        const Reading reading = Encode(samples[k].amperes, samples[k].volts);
        platform::WriteU16Le(&block[k * kTraceSampleBytes], reading.currentWord);
        platform::WriteU16Le(&block[k * kTraceSampleBytes + 2], reading.potentialWord);
    }
    block.resize(bytes);
    return block;
}

std::vector<TraceSample> DirectAnswers::Samples(std::size_t count, std::size_t held,
                                                long double intervalS) const {
    const std::optional<CellModel> load = Load();
    // With nothing connected there is nothing to interrupt: each sample reads no current at the
    // open-circuit potential.
    if (!load) return std::vector<TraceSample>(count, TraceSample{0.0L, openCircuitV_});
    const long double restV = load->IsPlainCircuit() ? RestPotential() : 0.0L;
    const CellHold hold = *PresentHold();
    // The load keeps its noise here, unlike in the single readings, and each request simulates it
    // anew from its history.
    std::vector<TraceSample> samples =
        InterruptTransient(*load, History(*load, hold), hold, count, held, intervalS);
    // Puts back the rest potential that PresentHold took off for a plain circuit, so the volts are
    // again those at the cell.
    for (TraceSample& sample : samples) sample.volts += restV;
    return samples;
}

std::uint16_t DirectAnswers::AnalogInputWord(std::size_t channel) const {
    // The inverse of the host's reading of an auxiliary input: the ADC of the measuring input
    // shifted by half its span. Odd channels share the current input's ADC, even ones the
    // potential input's.
    const layout::InputChannelLayout& input =
        channel % 2 == 1 ? layout::kInputChannelX : layout::kInputChannelY;
    const long double gain = model_.Record().Get(input.adcGain);
    const long double offset = model_.Record().Get(input.adcOffset);
    const long double voltsPerWord = gain / 0.000152587L * 5 / 65536;
    // The input is linear in the word: word 0 lies at 2.048 V less half of offset times gain, and
    // each word adds voltsPerWord. The record's gain must not be 0, as it ends up in the divisor.
    const long double word =
        (analogInputsV_[channel - 1] - (2.048L - offset * gain / 2)) / voltsPerWord;
    bool overload = false;
    // An input beyond the converter's span reads as the nearest end, and no overload is reported
    // for it.
    return SaturatedWord(word, overload);
}

// Tells the clock how long it may wait before Tick has work. An overdue beat gives 0; without that
// check the unsigned difference would wrap to a huge wait.
std::uint32_t DirectAnswers::MsUntilBeat() {
    const std::uint32_t since = platform::TicksSince(lastReport_, clock_.TickCount());
    return since >= kIdleReportMs ? 0 : kIdleReportMs - since;
}

void DirectAnswers::Tick() {
    // Read once, so that the time elapsed and the new start of the beat refer to the same moment.
    const std::uint32_t now = clock_.TickCount();
    const std::uint32_t since = platform::TicksSince(lastReport_, now);
    if (since < kIdleReportMs) return;
    // Keep the beat; after a long gap (no call into the bridge for a while) start a new one
    // instead of sending the missed reports at once.
    lastReport_ = since >= 2 * kIdleReportMs ? now : lastReport_ + kIdleReportMs;
    platform::SimulatedFtdiDevice& device = instrument_.Device();
    // The beat has already moved on, so reports suppressed by a run, a scan or a closed device are
    // skipped and do not pile up.
    if (!settings_.idleSampling || model_.Running() || instrument_.Scanning() || !device.IsOpen() ||
        !device.IsPresent())
        return;
    const Reading reading = Read();
    // A report is twelve bytes: the lead, the record type, two little-endian words and six single
    // bytes. The current goes first, as in the ADC query.
    std::array<std::uint8_t, 12> record{'D', kBoosterTypeRecord};
    platform::WriteU16Le(&record[2], reading.currentWord);
    platform::WriteU16Le(&record[4], reading.potentialWord);
    record[6] = 0;  // current gain index
    record[7] = 0;  // potential gain index
    record[8] = settings_.currentRange;
    record[9] = settings_.bistatRange;
    record[10] = reading.status;
    record[11] = 0;  // no booster
    device.Send(record);
    ++idleReports_;
}

}  // namespace simulator
