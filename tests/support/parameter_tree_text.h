#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "platform/number_text.h"

namespace parameter_tree_text {

// Every parameter of the tree, in use or not, depth first, each as one line of its name and the
// working record's fields that a read or a rule can change. Two sets compare equal as a whole,
// not only in the lines their method text holds.
inline void Append(const Tmethodparameters& set, const std::string& prefix,
                   std::vector<std::string>& lines) {
    for (std::int32_t i = 1; i <= set.Count(); ++i) {
        const Tmethodparameter& parameter = *set.Parameters.Items(i);
        const p_parrecord& r = parameter.Working;
        const std::string path = prefix + r.Name;
        lines.push_back(
            path + " kind=" + platform::IntToStr(static_cast<int>(r.Kind)) +
            " inUse=" + platform::IntToStr(r.InUse) + " visible=" + platform::IntToStr(r.Visible) +
            " value=" + platform::FloatToStrExact(r.Value) +
            " min=" + platform::FloatToStrExact(r.Min) +
            " max=" + platform::FloatToStrExact(r.Max) + " prefix=" + platform::IntToStr(r.Prefix) +
            " int=" + platform::IntToStr(r.IntValue) + " intMin=" + platform::IntToStr(r.IntMin) +
            " intMax=" + platform::IntToStr(r.IntMax) + " flag=" + platform::IntToStr(r.Flag) +
            " index=" + platform::IntToStr(r.Index) + " rows=" + platform::IntToStr(r.Rows) +
            " level=" + platform::IntToStr(r.Level) + " text='" + r.Text + "'");
        if (parameter.ChildSet) Append(*parameter.ChildSet, path + ".", lines);
    }
}

inline std::vector<std::string> EveryParameter(const Tmethodparameters& set) {
    std::vector<std::string> lines;
    Append(set, "", lines);
    return lines;
}

// Empty when set holds every parameter as before (EveryParameter's lines); otherwise the counts
// and the first line that differs, short enough to read in a failure.
inline std::string ChangesSince(const std::vector<std::string>& before,
                                const Tmethodparameters& set) {
    const std::vector<std::string> now = EveryParameter(set);
    if (now == before) return {};
    std::string text = platform::IntToStr(static_cast<std::int64_t>(before.size())) +
                       " parameters before, " +
                       platform::IntToStr(static_cast<std::int64_t>(now.size())) + " now";
    for (std::size_t i = 0; i < before.size() && i < now.size(); ++i)
        if (before[i] != now[i]) return text + "; first change:\n  " + before[i] + "\n  " + now[i];
    return text;
}

}  // namespace parameter_tree_text
