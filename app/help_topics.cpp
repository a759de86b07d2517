/*
 * Turns HTML help pages into searchable topics and finds the page for a technique. The index page
 * is parsed into keyword and target pairs, which FindTopics searches; the other pages are reduced
 * to a title and plain text, which FindInPages searches. Both searches split the query with Words
 * and match with HoldsEvery, which expects its text already lowered. The parsing is plain string
 * search for lower-case tags, not a full HTML parser.
 */
#include "app/help_topics.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <system_error>
#include <utility>

#include "instrument/technique_catalogue.h"
#include "platform/errors.h"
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

// Only A to Z change. Bytes outside ASCII pass through as they are, so multi-byte characters stay
// intact, but their case is not folded.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = AsciiLower(c);
    return lowered;
}

// Keyword and page text: tags dropped, the five entities of plain HTML decoded, blanks
// folded. On a page a tag ends a word ("<h1>Sweeps</h1><p>At" is two words); in a keyword it
// does not ("<b>S</b>weep").
std::string PlainText(std::string_view html, bool tagEndsWord = false) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEntities = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
    std::string text;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            const std::size_t close = html.find('>', i);
            // A tag that is never closed takes the rest of the text with it.
            i = close == std::string_view::npos ? html.size() : close + 1;
            if (tagEndsWord && !text.empty() && text.back() != ' ') text += ' ';
            continue;
        }
        bool decoded = false;
        // Each entity is decoded once and i moves past it, so the result is not decoded again:
        // "&amp;lt;" gives the text "&lt;", not "<". An unlisted entity stays as written.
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
            // A blank is added only after a non-blank, so runs fold to one space and leading
            // blanks vanish; the one that may remain at the end is removed after the loop.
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
            // The moved-from string has no specified content, so it must be cleared before the
            // next word is gathered.
            word.clear();
        } else {
            word += AsciiLower(c);
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Words match anywhere in the text and in any order, so "volt" finds "voltammetry". An empty word
// list matches everything, which callers have to allow for.
bool HoldsEvery(std::string_view loweredText, const std::vector<std::string>& words) {
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) {
        return loweredText.find(word) != std::string_view::npos;
    });
}

// The text between <element ...> and </element>, empty when either is missing.
std::string_view Element(std::string_view html, std::string_view element) {
    const std::string open = "<" + std::string(element);
    const std::string close = "</" + std::string(element) + ">";
    std::size_t start = html.find(open);
    while (start != std::string_view::npos) {
        const char after = start + open.size() < html.size() ? html[start + open.size()] : '\0';
        // Skips longer element names that merely begin the same: a search for "b" must not stop at
        // "<body>".
        if (after == '>' || after == ' ' || after == '\n') break;
        start = html.find(open, start + 1);
    }
    if (start == std::string_view::npos) return {};
    const std::size_t textStart = html.find('>', start);
    if (textStart == std::string_view::npos) return {};
    const std::size_t end = html.find(close, textStart);
    if (end == std::string_view::npos) return {};
    // The result is a view into html and is valid only as long as those characters are.
    return html.substr(textStart + 1, end - textStart - 1);
}

}  // namespace

std::string TechniquePage(int group, int technique) {
    // This check must come before the lookups below, which index the tables directly; a pair
    // outside the catalogue leads to the general methods page.
    if (!technique_catalogue::IsCatalogued(group, technique)) return kMethodsPage;
    const auto& entry = technique_catalogue::kGroups[static_cast<std::size_t>(group)];
    return std::string(kGroupPages[static_cast<std::size_t>(group)]) + "#" +
           AnchorOf(entry.techniques[static_cast<std::size_t>(technique)]);
}

// Each run of other characters becomes one hyphen, with none at either end: "Tafel Plot (fast)"
// gives "tafel-plot-fast". The ids in the help pages have to follow the same rule for the links of
// TechniquePage to land.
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
        // An item that does not start with a link is passed over; at already stands behind its
        // "<li>", so the search moves on.
        if (html.substr(at, kLink.size()) != kLink) continue;
        const std::size_t targetStart = at + kLink.size();
        const std::size_t targetEnd = html.find('"', targetStart);
        // Each search starts where the one before ended, and npos is handed down the chain, so one
        // test of textEnd covers all three. An incomplete link ends the parse with the topics
        // found so far.
        const std::size_t textStart =
            targetEnd == std::string_view::npos ? targetEnd : html.find('>', targetEnd);
        const std::size_t textEnd =
            textStart == std::string_view::npos ? textStart : html.find(kLinkEnd, textStart);
        if (textEnd == std::string_view::npos) break;
        // The target goes through PlainText as well, so an "&amp;" in the link becomes "&".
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
        if (!HoldsEvery(keyword, words)) continue;
        // Keywords that begin with the first query word come first: for "sweep rate", "Sweep rate"
        // is placed before "Rate of sweep". Within both groups the index order is kept. An empty
        // query returns all topics in their order, and its test must come first because front()
        // needs a word.
        const bool begins = words.empty() || keyword.starts_with(words.front());
        (begins ? leading : others).push_back(topic);
    }
    leading.insert(leading.end(), others.begin(), others.end());
    return leading;
}

Page ParsePage(std::string target, std::string_view html) {
    Page page{std::move(target), PlainText(Element(html, "title")),
              PlainText(Element(html, "body"), true)};
    // Read from page.target, because the parameter target has already been moved from.
    if (page.title.empty()) page.title = page.target;
    return page;
}

std::vector<Page> ReadPages(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code forms keep the iteration from throwing; an error in opening or advancing ends
    // the loop and is thrown below as a FileError, so a partial list is never returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& file = it->path();
        // The index page is left out, since its list of keywords would match many queries.
        if (file.extension() == ".html" && file.filename() != kTopicIndexPage)
            files.push_back(file);
    }
    if (error) throw platform::FileError("list", folder, platform::ErrorReason(error));
    // Directory order is unspecified; sorting gives search results the same order each time.
    std::sort(files.begin(), files.end());
    std::vector<Page> pages;
    for (const std::filesystem::path& file : files)
        pages.push_back(ParsePage(file.filename().string(), platform::ReadTextFile(file)));
    return pages;
}

std::vector<Topic> FindInPages(const std::vector<Page>& pages, std::string_view query) {
    const std::vector<std::string> words = Words(query);
    std::vector<Topic> found;
    // Without this, an empty query would match every page, as HoldsEvery accepts an empty list.
    if (words.empty()) return found;
    for (const Page& page : pages)
        if (HoldsEvery(Lowered(page.text), words)) found.push_back({page.title, page.target});
    return found;
}

}  // namespace help_topics
