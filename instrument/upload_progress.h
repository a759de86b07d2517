#pragma once

#include <cstdint>
#include <string_view>

// What an upload through the link tells the upload window: progress after every block, the
// end of the blocks and the end status. The link declares it because the window sits above
// the instrument folder. GUI thread only.
class IUploadProgress {
public:
    virtual ~IUploadProgress() = default;

    // bytes of total sent so far.
    virtual void ShowProgress(std::uint32_t bytes, std::uint32_t total) = 0;
    virtual void ShowUploadComplete() = 0;
    // The end status ("complete ", "crc error ", "timeout error", ...).
    virtual void SetUploadStatus(std::string_view text) = 0;
    // The window's status label ("Upload complete, and verified").
    virtual void SetStatusLabel(std::string_view text) = 0;
};
