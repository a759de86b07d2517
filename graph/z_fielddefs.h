#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TZtBaseVariableList;
class TzBaseFields;

// Misuse of the record-and-field layer.
class EzBaseError : public std::runtime_error {
public:
    explicit EzBaseError(const std::string& message) : std::runtime_error(message) {}
};

enum class TzDatatype { ztFloat, ztInteger, ztBoolean, ztString };

// Bytes one field of the type takes in a record: ztFloat 10, ztInteger 4, ztBoolean 1,
// ztString 48. Throws EzBaseError "unknown dataformat" for a value outside TzDatatype.
std::int32_t FieldTypeSize(TzDatatype type);

// One named field of a record layout: a byte range (Offset, size by type) of a record row.
// A field bound by TzBaseFields::Field keeps the record number, not an address: every value
// access looks the row up again and checks that the row exists and that the field fits it.
// Owned by its TzFieldlist.
class TzField {
public:
    // Made by TzFieldlist::Add, which passes itself and the new field's 0-based index.
    TzField(class TzFieldlist* collection, std::int32_t index);
    TzField(const TzField&) = delete;
    TzField& operator=(const TzField&) = delete;

    TzDatatype Fieldtype() const { return fieldtype_; }
    // Changing type or name marks the field changed, which recomputes the offsets.
    void SetFieldtype(TzDatatype type);
    const std::string& Fieldname() const { return fieldname_; }
    void SetFieldname(const std::string& name);
    std::int32_t Fieldsize = 0;
    std::string FloatFormat = "0.####";

    // Byte offset in a record (sum of the sizes of the fields before it).
    std::int32_t Offset() const { return offset_; }
    // Fieldname, or the class name when the name is empty.
    std::string DisplayName() const;
    // Copies Fieldname and Fieldtype (through their setters), Fieldsize and FloatFormat.
    void Assign(const TzField& source);

    // Record (1-based row of the owner's CurrentRecord) the field was bound to last; 0 unbound.
    std::int32_t BoundRecord() const { return boundRecord_; }

    // Value access in the bound record. Throw EzBaseError when there is no record, the record
    // no longer exists or the field does not fit the row.
    long double AsFloat() const;
    void SetAsFloat(long double v);
    std::int32_t AsInteger() const;
    void SetAsInteger(std::int32_t v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    // Short string: a length byte and up to 47 bytes.
    std::string AsString() const;
    void SetAsString(const std::string& v);

private:
    friend class TzFieldlist;
    friend class TzBaseFields;

    // Bytes of the field in its bound record, checked.
    std::uint8_t* Bytes(std::int32_t size) const;

    TzFieldlist* collection_;  // not owned; owns this field
    TzDatatype fieldtype_ = TzDatatype::ztFloat;
    std::string fieldname_;
    std::int32_t offset_ = 0;
    std::int32_t boundRecord_ = 0;
};

// The ordered fields of a record layout; indices are 0-based like a collection's, while
// TzBaseFields::Field counts fields from 1. Owned by its TzBaseFields.
class TzFieldlist {
public:
    explicit TzFieldlist(TzBaseFields* owner) : owner_(owner) {}
    TzFieldlist(const TzFieldlist&) = delete;
    TzFieldlist& operator=(const TzFieldlist&) = delete;

    TzBaseFields* Owner() const { return owner_; }
    std::int32_t Count() const { return static_cast<std::int32_t>(fields_.size()); }
    // Field at 0-based index; platform::RangeError outside 0..Count-1.
    TzField* Items(std::int32_t index) const;
    // Sum of the field sizes.
    std::int32_t RecordSize() const { return recordSize_; }

    // Appends a field named "col<index>" (float, 10 bytes) and returns it (owned by the list).
    TzField* Add();
    // Frees the field at 0-based index.
    void Delete(std::int32_t index);
    void Clear();
    // Makes this list a copy of source, field by field.
    void Assign(const TzFieldlist& source);

private:
    friend class TzField;
    // Recomputes the offsets; tells the owner whether the layout changed.
    void Update();

    TzBaseFields* owner_;  // not owned; owns this list
    std::vector<std::unique_ptr<TzField>> fields_;
    std::int32_t recordSize_ = 0;
};

// Records over the rows of a value table (CurrentRecord), described by a field collection.
// CurrentRecord is not owned; descendants say where it comes from.
class TzBaseFields {
public:
    TzBaseFields();
    TzBaseFields(const TzBaseFields&) = delete;
    TzBaseFields& operator=(const TzBaseFields&) = delete;
    virtual ~TzBaseFields();

    TzFieldlist& fieldcollection() { return fields_; }
    const TzFieldlist& fieldcollection() const { return fields_; }
    // Copies the given collection into the own one.
    void Setfieldcollection(const TzFieldlist& source) { fields_.Assign(source); }

    // The table whose rows are the records; none when there is no data.
    virtual TZtBaseVariableList* CurrentRecord() { return currentRecord_; }

    // Binds field k (1-based) to record r (1-based) and returns it. Throws EzBaseError "No data
    // available", "Field index too large", "Record index too large", or when the field does not
    // fit the row; platform::RangeError for r or k below 1.
    virtual TzField* Field(std::int32_t r, std::int32_t k);
    // Called after the offsets were recomputed; `changed` tells whether the layout changed.
    virtual void RecordLayoutChanged(bool changed);
    // A zero record at r.
    virtual void InsertRecord(std::int32_t r);
    virtual void DeleteRecord(std::int32_t r);
    virtual void DataChanged();

protected:
    void SetCurrentRecord(TZtBaseVariableList* table) { currentRecord_ = table; }

private:
    TzFieldlist fields_;
    TZtBaseVariableList* currentRecord_ = nullptr;  // not owned
};
