#include "app/help_topics.h"

#include <array>
#include <cstddef>
#include <utility>

#include "instrument/technique_catalogue.h"
#include "platform/text_encoding.h"

namespace help_topics {

namespace {

// The page of each method group, in the catalogue's group order.
constexpr std::array<std::string_view, technique_catalogue::kGroupCount> kGroupPages = {
    "method_linear_sweep.html",    "method_cyclic_voltammetry.html", "method_transients.html",
    "method_electroanalysis.html", "method_impedance.html",          "method_corrosion.html"};

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = AsciiLower(c);
    return lowered;
}

// Keyword text: tags dropped, the five entities of plain HTML decoded, blanks folded.
std::string PlainText(std::string_view html) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
    std::string text;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const std::size_t close = html.find('>', i);
            i = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        bool decoded = false;
        for (const auto& [entity, c] : kEntities) {
            if (html.substr(i, entity.size()) == entity) {
                text += c;
                i += entity.size();
                decoded = true;
                break;
            }
        }
        if (decoded) continue;
        const char c = html[i++];
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank) {
            text += c;
        } else if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += AsciiLower(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

}  // namespace

std::string TechniquePage(int group, int technique) {
    if (!technique_catalogue::IsCatalogued(group, technique)) return kMethodsPage;
    const auto& entry = technique_catalogue::kGroups[static_cast<std::size_t>(group)];
    return std::string(kGroupPages[static_cast<std::size_t>(group)]) + "#" +
           AnchorOf(entry.techniques[static_cast<std::size_t>(technique)]);
}

std::string AnchorOf(std::string_view name) {
    std::string anchor;
    for (const char c : name) {
        if (IsAsciiLetterOrDigit(c)) {
            anchor += AsciiLower(c);
        } else if (!anchor.empty() && anchor.back() != '-') {
            anchor += '-';
        }
    }
    if (!anchor.empty() && anchor.back() == '-') anchor.pop_back();
    return anchor;
}

std::vector<Topic> ParseTopicIndex(std::string_view html) {
    static constexpr std::string_view kItem = "<li>";
    static constexpr std::string_view kLink = "<a href=\"";
    static constexpr std::string_view kLinkEnd = "</a>";
    std::vector<Topic> topics;
    for (std::size_t at = html.find(kItem); at != std::string_view::npos;
         at = html.find(kItem, at)) {
        at += kItem.size();
        while (at < html.size() && (html[at] == ' ' || html[at] == '\n')) ++at;
        if (html.substr(at, kLink.size()) != kLink) continue;
        const std::size_t targetStart = at + kLink.size();
        const std::size_t targetEnd = html.find('"', targetStart);
        const std::size_t textStart =
            targetEnd == std::string_view::npos ? targetEnd : html.find('>', targetEnd);
        const std::size_t textEnd =
            textStart == std::string_view::npos ? textStart : html.find(kLinkEnd, textStart);
        if (textEnd == std::string_view::npos) break;
        topics.push_back({PlainText(html.substr(textStart + 1, textEnd - textStart - 1)),
                          PlainText(html.substr(targetStart, targetEnd - targetStart))});
        at = textEnd;
    }
    return topics;
}

std::vector<Topic> ReadTopicIndex(const std::filesystem::path& path) {
    return ParseTopicIndex(platform::ReadTextFile(path));
}

std::vector<Topic> FindTopics(const std::vector<Topic>& topics, std::string_view query) {
    const std::vector<std::string> words = Words(query);
    std::vector<Topic> leading;
    std::vector<Topic> others;
    for (const Topic& topic : topics) {
        const std::string keyword = Lowered(topic.keyword);
        bool all = true;
        for (const std::string& word : words) all = all && keyword.find(word) != std::string::npos;
        if (!all) continue;
        const bool begins = words.empty() || keyword.starts_with(words.front());
        (begins ? leading : others).push_back(topic);
    }
    leading.insert(leading.end(), others.begin(), others.end());
    return leading;
}

}  // namespace help_topics
