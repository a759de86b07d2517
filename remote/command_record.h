#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "remote/status_map_layout.h"

namespace remote {

using RecordBytes = std::array<std::uint8_t, status_map_layout::kRecordBytes>;

// A fixed-width field of the command record. Its fields overlap: which one a command uses is
// the command's business. A field that does not lie inside the record does not compile.
template <typename T>
struct RecordField {
    consteval explicit RecordField(std::size_t at) : offset(at) {
        if (at + sizeof(T) > status_map_layout::kRecordBytes) throw "field outside the record";
    }
    std::size_t offset;
};

// A text of at most maxChars 8-bit characters; when written it is followed by a NUL.
struct TextField {
    consteval TextField(std::size_t at, std::size_t chars) : offset(at), maxChars(chars) {
        if (at + chars + 1 > status_map_layout::kRecordBytes) throw "text outside the record";
    }
    std::size_t offset;
    std::size_t maxChars;
};

namespace record {
inline constexpr RecordField<std::uint16_t> kResult{1};
inline constexpr RecordField<std::uint8_t> kFlag{3};
// Also the point count (106): written whole, its low half lies where older clients read a
// 16-bit count.
inline constexpr RecordField<std::int32_t> kInteger{3};
inline constexpr RecordField<double> kNumber{3};          // a count, electrode or channel
inline constexpr RecordField<std::uint16_t> kPoint{5};    // 1-based
inline constexpr RecordField<double> kValue{7};
inline constexpr RecordField<std::uint16_t> kLine{7};  // result number, 1-based
inline constexpr RecordField<double> kX{9};
inline constexpr RecordField<double> kInterval{11};  // seconds, or an offset in V
inline constexpr RecordField<double> kY{17};
inline constexpr RecordField<double> kZ{25};
inline constexpr std::size_t kArrayOffset = 35;
inline constexpr std::size_t kArrayLength = 256;
inline constexpr TextField kPath{3, 98};
inline constexpr TextField kParameterName{3, 48};
inline constexpr TextField kValueText{52, 48};
static_assert(kArrayOffset + 8 * kArrayLength == status_map_layout::kRecordBytes);
}  // namespace record

// Typed access to a command record held elsewhere (the caller's buffer or a slot of the
// mapping). The bytes must outlive the view.
class RecordView {
public:
    explicit RecordView(std::uint8_t* bytes) : bytes_(bytes) {}

    // The record's bytes.
    std::uint8_t* Bytes() const { return bytes_; }

    std::uint8_t Get(RecordField<std::uint8_t> field) const;
    std::uint16_t Get(RecordField<std::uint16_t> field) const;
    std::int32_t Get(RecordField<std::int32_t> field) const;
    double Get(RecordField<double> field) const;
    void Set(RecordField<std::uint8_t> field, std::uint8_t value) const;
    void Set(RecordField<std::uint16_t> field, std::uint16_t value) const;
    void Set(RecordField<std::int32_t> field, std::int32_t value) const;
    void Set(RecordField<double> field, double value) const;

    // Element index (0-based, below 256) of the value array.
    double ArrayAt(std::size_t index) const;
    void SetArrayAt(std::size_t index, double value) const;

    // Up to the first NUL, or maxChars + 1 characters when there is none (the server reads
    // what a client may have left unterminated).
    std::string Text(TextField field) const;
    // The first maxChars characters of text, then a NUL.
    void SetText(TextField field, std::string_view text) const;

private:
    std::uint8_t* bytes_;
};

}  // namespace remote
