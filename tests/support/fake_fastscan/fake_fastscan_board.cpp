// A scripted FastScan board: records each call and queues sample buffers as the test asks.

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "instrument/fastscan_api.h"
#include "tests/support/fake_fastscan/fake_fastscan_control.h"

// The sample block that the API hands about by pointer. With backward set, the two data accessors
// report an end that lies before the start.
struct FastscanBuffer {
    std::vector<uint8_t> bytes;
    bool backward = false;
};

namespace {

// Everything the fake remembers between calls. A buffer starts in queue, moves to lent when the
// program fetches it and is freed on release.
struct Board {
    std::string log;
    int32_t openResult = 0;
    bool echo = false;
    std::vector<uint16_t> waveform;
    // Points per echoed buffer. While it is 0, arming with the echo on queues a buffer without any
    // bytes.
    int32_t sampleDuration = 0;
    // Held by unique_ptr so that a buffer keeps its address on the way from queue to lent, as the
    // program holds a plain pointer to it.
    std::deque<std::unique_ptr<FastscanBuffer>> queue;
    // Handed out by GetNextDataBuffer until released.
    std::vector<std::unique_ptr<FastscanBuffer>> lent;
};

// Built on first use and shared by the scripting calls and the board's own entry points, which is
// how a test's settings reach the program's calls.
Board& TheBoard() {
    static Board board;
    return board;
}

// Returns 0, the success result, so that an entry point can record itself and succeed in one
// statement.
int32_t Log(const std::string& line) {
    TheBoard().log += line + "\n";
    return 0;
}

void Queue(std::vector<uint8_t> bytes, bool backward) {
    TheBoard().queue.push_back(
        std::make_unique<FastscanBuffer>(FastscanBuffer{std::move(bytes), backward}));
}

}  // namespace

extern "C" {

// Also frees buffers still lent out, so the program must not use a fetched buffer after this.
void FakeFastscan_Reset() { TheBoard() = Board{}; }

void FakeFastscan_SetOpenResult(int32_t result) { TheBoard().openResult = result; }

void FakeFastscan_SetEchoOnArm(int32_t on) { TheBoard().echo = on != 0; }

void FakeFastscan_QueueBuffer(const uint8_t* bytes, int32_t count) {
    Queue(std::vector<uint8_t>(bytes, bytes + count), false);
}

// Eight bytes leave room for a start at offset 4 with the end at offset 0, both inside the block.
void FakeFastscan_QueueBackwardBuffer() { Queue(std::vector<uint8_t>(8, 0), true); }

int32_t FakeFastscan_CallLog(char* text, int32_t size) {
    const std::string& log = TheBoard().log;
    if (size > 0) {
        // One byte is kept for the closing 0. With the log "Arm" plus its line break and a size of
        // 3, text gets "Ar" and the result is 4. The result leaves out the closing 0, so a caller
        // needs one byte more than it says; a size of 0 just asks for the length.
        const std::size_t n = std::min<std::size_t>(log.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(text, log.data(), n);
        text[n] = 0;
    }
    return static_cast<int32_t>(log.size());
}

int32_t Fastscan_Open(int32_t boardIndex, uint32_t* handle) {
    *handle = 7;
    // The attempt is logged and the handle is set even when the scripted result is a failure.
    Log("Open " + std::to_string(boardIndex));
    return TheBoard().openResult;
}
int32_t Fastscan_Close(uint32_t) { return Log("Close"); }
int32_t Fastscan_SetDACWaveformData(uint32_t, int32_t count, const uint16_t* codes) {
    // The codes are copied, so the caller may reuse its array before Arm echoes them.
    TheBoard().waveform.assign(codes, codes + count);
    return Log("SetDACWaveformData " + std::to_string(count));
}
int32_t Fastscan_SetDACOffset(uint32_t, uint16_t offset) {
    return Log("SetDACOffset " + std::to_string(offset));
}
int32_t Fastscan_SetDACFilter(uint32_t, int32_t filter) {
    return Log("SetDACFilter " + std::to_string(filter));
}
int32_t Fastscan_SetIInputSettings(uint32_t, uint16_t s) {
    return Log("SetIInputSettings " + std::to_string(s));
}
int32_t Fastscan_SetEInputSettings(uint32_t, uint16_t s) {
    return Log("SetEInputSettings " + std::to_string(s));
}
int32_t Fastscan_SetDDSFrequency(uint32_t, double hertz) {
    // The fraction is cut off, so 1234.9 Hz is logged as 1234.
    return Log("SetDDSFrequency " + std::to_string(static_cast<long long>(hertz)));
}
int32_t Fastscan_SetDACDivisor(uint32_t, uint16_t d) {
    return Log("SetDACDivisor " + std::to_string(d));
}
int32_t Fastscan_SetADCDivisor(uint32_t, uint16_t d) {
    return Log("SetADCDivisor " + std::to_string(d));
}
int32_t Fastscan_SetAverageMode(uint32_t, int32_t mode) {
    return Log("SetAverageMode " + std::to_string(mode));
}
int32_t Fastscan_SetWindowModeParams(uint32_t, int32_t a, int32_t b) {
    return Log("SetWindowModeParams " + std::to_string(a) + " " + std::to_string(b));
}
int32_t Fastscan_SetSampleDuration(uint32_t, int32_t n) {
    TheBoard().sampleDuration = n;
    return Log("SetSampleDuration " + std::to_string(n));
}
int32_t Fastscan_Arm(uint32_t) {
    Board& b = TheBoard();
    // The waveform and the sample duration must be set before arming, since the buffer is built
    // here from what they are now. An empty waveform is skipped because the index below is a
    // remainder by its size.
    if (b.echo && !b.waveform.empty()) {
        std::vector<uint8_t> bytes;
        for (int32_t i = 0; i < b.sampleDuration; ++i) {
            // Starts over at the end of the waveform: three codes and a duration of 5 give the
            // codes 0, 1, 2, 0, 1.
            const uint16_t code = b.waveform[static_cast<std::size_t>(i) % b.waveform.size()];
            // Four bytes per point, the low byte of the code first: code 0x1234 becomes 0, 0,
            // 0x34, 0x12.
            bytes.insert(bytes.end(), {0, 0, static_cast<uint8_t>(code & 0xFF),
                                       static_cast<uint8_t>(code >> 8)});
        }
        Queue(std::move(bytes), false);
    }
    return Log("Arm");
}
int32_t Fastscan_UnArm(uint32_t) { return Log("UnArm"); }
int32_t Fastscan_Trigger(uint32_t) { return Log("Trigger"); }
int32_t Fastscan_IsAcquiringData(uint32_t, uint8_t* acquiring) {
    *acquiring = 0;
    return 0;
}
// Counts only buffers not yet fetched; those in lent no longer show.
int32_t Fastscan_GetDataBufferQueueCount(uint32_t, int32_t* count) {
    *count = static_cast<int32_t>(TheBoard().queue.size());
    return 0;
}
int32_t Fastscan_GetNextDataBuffer(uint32_t, FastscanBuffer** buffer) {
    Board& b = TheBoard();
    *buffer = nullptr;
    // An empty queue gives result 1 and a null buffer.
    if (b.queue.empty()) return 1;
    *buffer = b.queue.front().get();
    // Ownership moves before pop_front, which then removes only an emptied pointer, so the buffer
    // just handed out stays alive.
    b.lent.push_back(std::move(b.queue.front()));
    b.queue.pop_front();
    return 0;
}
const uint8_t* Fastscan_GetDataStart(FastscanBuffer* buffer) {
    return buffer->backward ? buffer->bytes.data() + 4 : buffer->bytes.data();
}
const uint8_t* Fastscan_GetDataEnd(FastscanBuffer* buffer) {
    return buffer->backward ? buffer->bytes.data() : buffer->bytes.data() + buffer->bytes.size();
}
int32_t Fastscan_ReleaseDataBuffer(FastscanBuffer* buffer) {
    // Frees the buffer by its address. A pointer that is not lent out matches nothing, and the
    // result is 0 all the same.
    std::erase_if(TheBoard().lent, [buffer](const auto& lent) { return lent.get() == buffer; });
    return 0;
}
// From here on the calls give fixed answers and are not logged, so a program may make them without
// changing the log a test compares.
int32_t Fastscan_ResetDevice(uint32_t) { return 0; }
int32_t Fastscan_ListDevices(int32_t* count) {
    *count = 1;
    return 0;
}
int32_t Fastscan_GetDACWaveformData(uint32_t, int32_t, uint16_t*) { return 0; }
int32_t Fastscan_GetDACWaveformMaxLength(uint32_t, int32_t* n) {
    *n = 65536;
    return 0;
}
int32_t Fastscan_SetDACOutput75(uint32_t, int32_t) { return 0; }
int32_t Fastscan_GetMaxSampleLimit(uint32_t, int32_t* n) {
    *n = 16777216;
    return 0;
}
int32_t Fastscan_GetMaxNumDataBuffers(uint32_t, int32_t* n) {
    *n = 16;
    return 0;
}
int32_t Fastscan_SetMaxNumDataBuffers(uint32_t, int32_t) { return 0; }
int32_t Fastscan_IsArmed(uint32_t, uint8_t* armed) {
    *armed = 0;
    return 0;
}
int32_t Fastscan_GetTransferProgress(uint32_t, int32_t* percent) {
    *percent = 100;
    return 0;
}
int32_t Fastscan_ReadDataBuffer(uint32_t, FastscanBuffer*, int32_t) { return 0; }

}  // extern "C"
