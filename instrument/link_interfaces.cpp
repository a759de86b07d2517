/*
 * Default bodies for the link's interfaces: the channel-tagged reports drop the channel and go to
 * their untagged calls, and a batch of records goes one by one to the single-record call.
 */
#include "instrument/link_data_manager.h"
#include "instrument/link_host.h"

ILinkHost::~ILinkHost() = default;

void ILinkHost::ChannelLinkStatus(std::int32_t, int panel, std::string_view text) {
    ShowLinkStatus(panel, text);
}

void ILinkHost::ChannelLinkMessage(std::int32_t, std::string_view text) { LinkMessage(text); }

void ILinkHost::ChannelInstrumentError(std::int32_t, std::uint8_t code) { InstrumentError(code); }

void ILinkHost::ChannelReceivedText(std::int32_t, std::string_view text) { ReceivedText(text); }

void ILinkHost::ChannelServiceLine(std::int32_t, std::string_view text) { ServiceLine(text); }
ILinkDataManager::~ILinkDataManager() = default;

void ILinkDataManager::AddRecordPoints(std::span<const PointRecord> records, std::size_t& taken) {
    for (const PointRecord& record : records) {
        // Added to but not reset here, so the caller sets the start value; if the third record
        // throws, it has grown by 3.
        ++taken;
        AddRecordPoint(record, false);
    }
}
