/*
 * Builds ready-made p_parrecord values for the parameter tests and clears program-wide state after
 * them. The builder for a given kind starts from Base and then sets the fields of that kind,
 * leaving the others at the record's own defaults. Fixtures that install factories derive from
 * ProgramStateTest to get the cleanup.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "parameters/choice_lists.h"
#include "parameters/g_database.h"

// Descriptor builders and the common fixture of the parameter tests. A builder sets only what
// its kind needs; every record is in use and visible unless the test changes that.
namespace parameter_test {

inline p_parrecord Base(std::string name, ParameterKind kind) {
    p_parrecord r;
    r.Name = std::move(name);
    r.Kind = kind;
    r.InUse = true;
    r.Visible = true;
    return r;
}

inline p_parrecord Float(std::string name, double value, double min, double max,
                         std::int32_t prefix, std::string units, std::string format) {
    p_parrecord r = Base(std::move(name), ParameterKind::Float);
    r.Value = value;
    r.Min = min;
    r.Max = max;
    r.Prefix = prefix;
    r.Units = std::move(units);
    r.Format = std::move(format);
    return r;
}

inline p_parrecord Integer(std::string name, std::int32_t value, std::int32_t min,
                           std::int32_t max) {
    p_parrecord r = Base(std::move(name), ParameterKind::Integer);
    r.IntValue = value;
    r.IntMin = min;
    r.IntMax = max;
    return r;
}

// HasChildren is derived from childSetType, with 0 meaning no child set, so the two fields cannot
// disagree. An omitted argument gives a leaf; 35 gives a parent of set type 35.
inline p_parrecord Boolean(std::string name, bool flag, std::uint8_t childSetType = 0) {
    p_parrecord r = Base(std::move(name), ParameterKind::Boolean);
    r.Flag = flag;
    r.HasChildren = childSetType != 0;
    r.ChildSetType = childSetType;
    return r;
}

inline p_parrecord Text(std::string name, std::string text, std::uint8_t childSetType = 0) {
    p_parrecord r = Base(std::move(name), ParameterKind::String);
    r.Text = std::move(text);
    r.HasChildren = childSetType != 0;
    r.ChildSetType = childSetType;
    return r;
}

inline p_parrecord Choice(std::string name, std::uint8_t listId, std::int32_t index) {
    p_parrecord r = Base(std::move(name), ParameterKind::Choice);
    r.ListId = listId;
    r.Index = index;
    return r;
}

inline p_parrecord ListCount(std::string name, std::int32_t rows, std::uint8_t listType) {
    p_parrecord r = Base(std::move(name), ParameterKind::ListCount);
    r.Rows = rows;
    r.ListType = listType;
    r.HasChildren = true;
    r.ChildSetType = kDynamicListSetType;
    return r;
}

// Unlike Boolean and Text, a group is marked as a parent even when childSetType is 0.
inline p_parrecord Group(std::string name, std::uint8_t childSetType) {
    p_parrecord r = Base(std::move(name), ParameterKind::Group);
    r.HasChildren = true;
    r.ChildSetType = childSetType;
    return r;
}

// Takes the record by value, so it can wrap a builder call and leaves a record the caller still
// holds unchanged.
inline p_parrecord NotInUse(p_parrecord r) {
    r.InUse = false;
    return r;
}

// The factories and choice lists are program-wide; each test starts and ends with them reset.
class ProgramStateTest : public testing::Test {
protected:
    // A derived fixture that overrides TearDown must call this one, or the resets do not run.
    void TearDown() override {
        ProgramParameterFramework().Reset();
        ProgramChoiceLists().Reset();
    }
};

}  // namespace parameter_test
