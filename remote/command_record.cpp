/*
 * Reads and writes numbers and text at fixed byte offsets of a command record, through
 * little-endian helpers. The type of the field constant picks the Get or Set overload and with it
 * the width. The view holds just a pointer, so its setters are const and still change the caller's
 * bytes; as fields overlap, setting one can change what another reads.
 */
#include "remote/command_record.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/byte_order.h"

namespace remote {

std::uint8_t RecordView::Get(RecordField<std::uint8_t> field) const { return bytes_[field.offset]; }

std::uint16_t RecordView::Get(RecordField<std::uint16_t> field) const {
    return platform::ReadU16Le(bytes_ + field.offset);
}

std::int32_t RecordView::Get(RecordField<std::int32_t> field) const {
    return platform::ReadI32Le(bytes_ + field.offset);
}

double RecordView::Get(RecordField<double> field) const {
    return platform::ReadF64Le(bytes_ + field.offset);
}

void RecordView::Set(RecordField<std::uint8_t> field, std::uint8_t value) const {
    bytes_[field.offset] = value;
}

void RecordView::Set(RecordField<std::uint16_t> field, std::uint16_t value) const {
    platform::WriteU16Le(bytes_ + field.offset, value);
}

void RecordView::Set(RecordField<std::int32_t> field, std::int32_t value) const {
    platform::WriteI32Le(bytes_ + field.offset, value);
}

void RecordView::Set(RecordField<double> field, double value) const {
    platform::WriteF64Le(bytes_ + field.offset, value);
}

double RecordView::ArrayAt(std::size_t index) const {
    assert(index < record::kArrayLength);
    // Element 2 starts at byte 35 + 8 * 2 = 51; element 255 ends exactly at the record's end.
    return platform::ReadF64Le(bytes_ + record::kArrayOffset + 8 * index);
}

void RecordView::SetArrayAt(std::size_t index, double value) const {
    assert(index < record::kArrayLength);
    platform::WriteF64Le(bytes_ + record::kArrayOffset + 8 * index, value);
}

std::string RecordView::Text(TextField field) const {
    const auto* text = reinterpret_cast<const char*>(bytes_ + field.offset);
    // For kPath this looks at 99 bytes at most, 3 to 101.
    return std::string(text, ::strnlen(text, field.maxChars + 1));
}

void RecordView::SetText(TextField field, std::string_view text) const {
    // For kValueText, 60 characters are cut to 48 and the NUL lands at byte 52 + 48 = 100; bytes
    // after it keep their old content.
    const std::size_t length = std::min(text.size(), field.maxChars);
    std::memcpy(bytes_ + field.offset, text.data(), length);
    bytes_[field.offset + length] = 0;
}

}  // namespace remote
