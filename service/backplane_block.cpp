/*
 * Translates between the fields of the backplane identity and its 16 stored bytes, without
 * touching a device. Decoding accepts whatever the bytes hold and hands on the stored CRC, so a
 * caller who wants it verified compares it with BackplaneCrc. Encoding validates its fields while
 * filling a local block, so a throw yields no partial result.
 */
#include "service/backplane_block.h"

#include <cmath>

#include "instrument/crc16.h"
#include "platform/byte_order.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "service/typed_values.h"

BackplaneIdentity DecodeBackplaneBlock(const BackplaneBlock& block) {
    BackplaneIdentity id;
    id.slot = block[15];
    id.config = block[14];
    id.dateLabel = "D:M:Y = " + platform::IntToStr(block[11]) + ":" +
                   platform::IntToStr(block[12]) + ":" + platform::IntToStr(block[13]);
    id.serial.assign(block.begin() + 5, block.begin() + 11);
    id.revision = platform::ReadU16Le(block.data() + 3);
    id.hardwareId = block[2];
    id.storedCrc = platform::ReadU16Le(block.data());
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i > 0) id.rawLabel += ':';
        id.rawLabel += platform::IntToStr(block[i]);
    }
    return id;
}

BackplaneBlock EncodeBackplaneBlock(const BackplaneFields& fields, double today) {
    BackplaneBlock block{};
    block[15] = FittingByte(fields.slot, "Slotnr");
    block[14] = FittingByte(fields.config, "Config");
    block[2] = FittingByte(fields.hardwareId, "HwID");
    if (fields.serial.size() < 6)
        throw platform::RangeError(
            "\"SNnr\" \"" + fields.serial + "\" has " +
            platform::IntToStr(static_cast<std::int64_t>(fields.serial.size())) +
            " characters, 6 are needed (type the six-character serial)");
    // The floor drops the time of day, so only the calendar day is decoded.
    const platform::DateTimeParts date = platform::DecodeDateTime(std::floor(today));
    block[11] = static_cast<std::uint8_t>(date.day);
    block[12] = static_cast<std::uint8_t>(date.month);
    block[13] = static_cast<std::uint8_t>(date.year % 100);
    // Characters of the serial after the sixth are ignored.
    for (std::size_t i = 0; i < 6; ++i) block[5 + i] = static_cast<std::uint8_t>(fields.serial[i]);
    platform::WriteU16Le(block.data() + 3, static_cast<std::uint16_t>(fields.revision));
    // Must stay the last write: the sum covers bytes 2 to 15, so changing one of them later would
    // invalidate it.
    platform::WriteU16Le(block.data(), BackplaneCrc(block));
    return block;
}

std::uint16_t BackplaneCrc(const BackplaneBlock& block) {
    std::uint16_t crc = 0;
    // Starting at byte 2 leaves the CRC's own bytes out of the sum.
    Crc16Block(block.data() + 2, 14, crc);
    return crc;
}
