#pragma once

#include <functional>
#include <string>
#include <string_view>

// The number behind a numeric edit field, without the window: the value in base units, its
// limits, the display pattern and factor, and the check of typed text. The field shows
// value × Factor through valueFormat, so a value in amperes can be shown in milliamperes.
// TKedit wraps one of these; the owner of the field sets the public members directly. GUI
// thread only.
class NumericEditValue {
public:
    // Value 0, limits -2 .. 2, Factor 1, pattern "#0.0##". Nothing is shown yet: a window
    // shows its start text by calling Setvalue once it is built.
    NumericEditValue();
    virtual ~NumericEditValue();
    NumericEditValue(const NumericEditValue&) = delete;
    NumericEditValue& operator=(const NumericEditValue&) = delete;

    // Limits of the value in base units. A value beyond a limit is taken only within a
    // tolerance of 1e-9 of the larger limit's magnitude, so that a limit typed as shown
    // (and divided by Factor) is still accepted, even for limits far below 1 (amplitudes on
    // low current ranges lie near 1e-9 A).
    long double max_value = 2;
    long double min_value = -2;
    // Number pattern of platform::FormatFloat.
    std::string valueFormat = "#0.0##";
    // Display factor: the text shows value × Factor and typed text is divided by it.
    long double Factor = 1;
    // An owner's variable that every value set is also written to; not owned, may be null.
    long double* LinkedValue = nullptr;
    // Leaving the field checks its text and asks for the range message when it fails.
    bool CheckOnExit = true;
    // Fired after CheckText took over a typed value. While any field's handler runs, the
    // checks of other fields fire nothing, so a handler may check further fields itself.
    std::function<void(NumericEditValue& sender)> onvalidateEvent;

    long double value() const { return value_; }
    // Stores v and shows it (no limit check, no event).
    void Setvalue(long double v);

    // valueFormat applied to x × Factor.
    std::string FormatValue(long double x) const;

    // Reads text (optional blanks and sign, digits with "." as decimal point, optional
    // exponent), divides it by Factor and, when within the limits, takes it over through
    // Setvalue and fires onvalidateEvent. Otherwise prepares Message, keeps the value and
    // returns false.
    bool CheckText(std::string_view text);
    // "must be a numerical value between <min> and <max>", prepared by the last failed check.
    const std::string& Message() const { return message_; }

    // The focus left the field showing text: CheckText runs, and when it failed and
    // CheckOnExit is set, RequestRangeMessage decides. True when the window must now show
    // Message.
    bool FocusLeft(std::string_view text);
    // True, setting MessagePending, unless a range message is already on its way; so one
    // failed entry shows one message however often the focus moves before it appears.
    bool RequestRangeMessage();
    bool MessagePending() const { return messagePending_; }
    void RangeMessageShown() { messagePending_ = false; }

protected:
    // Shows text in the field; the window overrides it. Called by Setvalue.
    virtual void ShowText(const std::string& text);

private:
    long double value_ = 0;
    std::string message_;
    bool messagePending_ = false;
};
