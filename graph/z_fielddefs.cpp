/*
 * Lays named, typed fields over the byte rows of a value table and reads or writes their values in
 * place. Changing a field's name or type, or the list of fields, runs TzFieldlist::Update, which
 * packs the fields without gaps and notifies the owning TzBaseFields. To reach a value, a caller
 * first binds a field to a record with TzBaseFields::Field; the accessors then find the row afresh
 * through Bytes. Each column has a single TzField, so binding it to another record redirects
 * pointers handed out earlier.
 */
#include "graph/z_fielddefs.h"

#include <algorithm>
#include <cstring>

#include "graph/z_lists.h"
#include "platform/errors.h"
#include "platform/extended.h"
#include "platform/number_text.h"

namespace {

constexpr std::int32_t kShortStringBytes = 48;

}  // namespace

std::int32_t FieldTypeSize(TzDatatype type) {
    switch (type) {
        case TzDatatype::ztFloat:
            return 10;
        case TzDatatype::ztInteger:
            return 4;
        case TzDatatype::ztBoolean:
            return 1;
        case TzDatatype::ztString:
            return kShortStringBytes;
    }
    throw EzBaseError("unknown dataformat");
}

TzField::TzField(TzFieldlist* collection, std::int32_t index)
    : collection_(collection), fieldname_("col" + platform::IntToStr(index)) {}

void TzField::SetFieldtype(TzDatatype type) {
    if (type == fieldtype_) return;
    fieldtype_ = type;
    collection_->Update();
}

void TzField::SetFieldname(const std::string& name) {
    if (name == fieldname_) return;
    fieldname_ = name;
    collection_->Update();
}

std::string TzField::DisplayName() const { return fieldname_.empty() ? "TzField" : fieldname_; }

// Offset and bound record stay the target's own. Each setter may notify the owner while Fieldsize
// and FloatFormat still hold their old values.
void TzField::Assign(const TzField& source) {
    SetFieldname(source.fieldname_);
    SetFieldtype(source.fieldtype_);
    Fieldsize = source.Fieldsize;
    FloatFormat = source.FloatFormat;
}

std::uint8_t* TzField::Bytes(std::int32_t size) const {
    TZtBaseVariableList* table = collection_->Owner()->CurrentRecord();
    if (table == nullptr) throw EzBaseError("No data available");
    // An unbound field has record 0 and fails here too. The limit is Count, since RowPointer alone
    // would accept any row up to the capacity.
    if (boundRecord_ < 1 || boundRecord_ > table->Count())
        throw EzBaseError("Record index too large");
    if (offset_ + size > table->RowSize())
        throw EzBaseError("field " + DisplayName() + " does not fit a record of " +
                          platform::IntToStr(table->RowSize()) + " bytes");
    // The table is not const here, so even reading a value raises its change and rewrite counts.
    return table->RowPointer(boundRecord_) + offset_;
}

long double TzField::AsFloat() const { return platform::ReadExtended(Bytes(10)); }

void TzField::SetAsFloat(long double v) { platform::WriteExtended(v, Bytes(10)); }

std::int32_t TzField::AsInteger() const {
    std::int32_t v = 0;
    // Fields are packed, so an integer after a boolean may start at offset 1; memcpy copes with
    // the missing alignment.
    std::memcpy(&v, Bytes(4), 4);
    return v;
}

void TzField::SetAsInteger(std::int32_t v) { std::memcpy(Bytes(4), &v, 4); }

bool TzField::AsBoolean() const { return *Bytes(1) != 0; }

void TzField::SetAsBoolean(bool v) { *Bytes(1) = v ? 1 : 0; }

std::string TzField::AsString() const {
    const std::uint8_t* bytes = Bytes(kShortStringBytes);
    // Bounds the stored length byte: 200 would be cut to 47, keeping the read inside the field.
    const std::size_t length = std::min<std::size_t>(bytes[0], kShortStringBytes - 1);
    return std::string(reinterpret_cast<const char*>(bytes + 1), length);
}

void TzField::SetAsString(const std::string& v) {
    std::uint8_t* bytes = Bytes(kShortStringBytes);
    const std::size_t length = std::min<std::size_t>(v.size(), kShortStringBytes - 1);
    std::memset(bytes, 0, kShortStringBytes);
    bytes[0] = static_cast<std::uint8_t>(length);
    std::memcpy(bytes + 1, v.data(), length);
}

TzField* TzFieldlist::Items(std::int32_t index) const {
    if (index < 0 || index >= Count()) throw platform::RangeError();
    return fields_[static_cast<std::size_t>(index)].get();
}

TzField* TzFieldlist::Add() {
    fields_.push_back(std::make_unique<TzField>(this, Count()));
    Update();
    return fields_.back().get();
}

void TzFieldlist::Delete(std::int32_t index) {
    // Called only for its range check; erase itself would not check the index.
    Items(index);
    fields_.erase(fields_.begin() + index);
    Update();
}

void TzFieldlist::Clear() {
    fields_.clear();
    Update();
}

void TzFieldlist::Assign(const TzFieldlist& source) {
    if (&source == this) return;
    fields_.clear();
    for (const auto& field : source.fields_) Add()->Assign(*field);
    Update();
}

void TzFieldlist::Update() {
    bool changed = false;
    std::int32_t total = 0;
    for (const auto& field : fields_) {
        if (field->offset_ != total) {
            field->offset_ = total;
            changed = true;
        }
        total += FieldTypeSize(field->fieldtype_);
    }
    // Float, integer and boolean in that order get offsets 0, 10 and 14 and a total of 15. The
    // total is compared as well because removing the last field moves no offset.
    if (changed || total != recordSize_) {
        recordSize_ = total;
        owner_->RecordLayoutChanged(true);
    } else {
        owner_->RecordLayoutChanged(false);
    }
}

TzBaseFields::TzBaseFields() : fields_(this) {}

TzBaseFields::~TzBaseFields() = default;

TzField* TzBaseFields::Field(std::int32_t r, std::int32_t k) {
    TZtBaseVariableList* table = CurrentRecord();
    if (table == nullptr) throw EzBaseError("No data available");
    if (k > fields_.Count()) throw EzBaseError("Field index too large");
    if (r > table->Count()) throw EzBaseError("Record index too large");
    if (r < 1 || k < 1) throw platform::RangeError();
    TzField* field = fields_.Items(k - 1);
    field->boundRecord_ = r;
    field->Bytes(FieldTypeSize(field->Fieldtype()));  // the field must fit the row
    return field;
}

void TzBaseFields::RecordLayoutChanged(bool) {}

// Fields stay bound by number: one bound to record 3 shows the new zero row after an insert at 3.
void TzBaseFields::InsertRecord(std::int32_t r) {
    TZtBaseVariableList* table = CurrentRecord();
    if (table == nullptr) throw EzBaseError("No data available");
    table->InsertRow(r);
}

void TzBaseFields::DeleteRecord(std::int32_t r) {
    TZtBaseVariableList* table = CurrentRecord();
    if (table == nullptr) throw EzBaseError("No data available");
    table->DeleteRow(r);
}

void TzBaseFields::DataChanged() {}
