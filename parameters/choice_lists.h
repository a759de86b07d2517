#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// One ordered list of item texts that choice parameters refer to by number. Items count
// from 0. Parameters hold a pointer to the list, not a copy, so rewriting the items is seen
// at once by every parameter that refers to it. GUI thread only.
class ChoiceList {
public:
    ChoiceList() = default;
    explicit ChoiceList(std::vector<std::string> items) : items_(std::move(items)) {}
    ChoiceList(const ChoiceList&) = delete;
    ChoiceList& operator=(const ChoiceList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    // index is 0-based; throws platform::RangeError outside 0..Count-1.
    const std::string& Item(int index) const;
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(std::vector<std::string> items) { items_ = std::move(items); }

    // Every item followed by CR LF.
    std::string Text() const;
    // Replaces the items by the lines of text; CR LF, a lone CR or a lone LF ends a line,
    // and a line end after the last item adds no empty item.
    void SetText(std::string_view text);

    // 0-based position of the first item equal to text ignoring ASCII case; -1 when absent.
    int IndexOf(std::string_view text) const;

private:
    std::vector<std::string> items_;
};

inline constexpr int kChoiceListCount = 26;

// The program-wide choice lists (ids 0..25) and the reference-electrode text. The list
// objects live as long as this object; Reset puts back the start-up items in place, so
// pointers held by parameters stay valid.
class ChoiceLists {
public:
    ChoiceLists();
    ChoiceLists(const ChoiceLists&) = delete;
    ChoiceLists& operator=(const ChoiceLists&) = delete;

    // Throws platform::RangeError for an id outside 0..25.
    ChoiceList& List(int id);
    // The list of a choice parameter's ListId; nullptr for 26 and above (such a choice has
    // no list).
    ChoiceList* Find(int id);

    // Nine lines, each followed by CR LF, offered by the data options dialog.
    std::string ReferenceElectrodes;

    void Reset();

private:
    std::array<ChoiceList, kChoiceListCount> lists_;
};

// The one instance the program uses; tests call Reset() to undo run-time rewrites.
ChoiceLists& ProgramChoiceLists();
