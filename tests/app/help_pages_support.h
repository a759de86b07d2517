#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/test_data.h"

// The help pages as a reader of their HTML sees them, without the program's code in between:
// the links, anchors and menu paths of each page, and the faults of a set of pages.
namespace help_pages {

inline std::filesystem::path ShippedHelpFolder() { return TestsFolder().parent_path() / "help"; }

// Page file name to its text.
using Pages = std::map<std::string, std::string>;

inline Pages ReadPages(const std::filesystem::path& folder) {
    Pages pages;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".html")
            pages[entry.path().filename().string()] = ReadBytes(entry.path());
    return pages;
}

inline std::vector<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

inline std::set<std::string> Anchors(const std::string& text) {
    const std::vector<std::string> ids =
        Matches(text, std::regex(R"re(\s(?:id|name)="([^"]*)")re"));
    return {ids.begin(), ids.end()};
}

// The text of every <span class="menu">: entities decoded, blanks folded, as "File > Exit".
inline std::vector<std::string> MenuPaths(const std::string& text) {
    std::vector<std::string> paths;
    for (std::string path : Matches(text, std::regex(R"re(<span class="menu">([^<]*)</span>)re"))) {
        path = std::regex_replace(path, std::regex("&gt;"), ">");
        path = std::regex_replace(path, std::regex("&amp;"), "&");
        path = std::regex_replace(path, std::regex(R"(\s+)"), " ");
        paths.push_back(path);
    }
    return paths;
}

// "File > Save data" as {"File", "Save data"}.
inline std::vector<std::string> MenuPathItems(const std::string& path) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t at = path.find(" > "); at != std::string::npos;
         start = at + 3, at = path.find(" > ", start))
        items.push_back(path.substr(start, at - start));
    items.push_back(path.substr(start));
    return items;
}

// Each link that leaves the pages, names a missing page or a missing anchor, and each
// embedded resource, as "<page>: <reference>".
inline std::vector<std::string> LinkFaults(const Pages& pages) {
    std::vector<std::string> faults;
    for (const auto& [name, text] : pages) {
        for (const std::string& source : Matches(text, std::regex(R"re(\ssrc="([^"]*)")re")))
            faults.push_back(name + ": " + source);
        for (const std::string& href : Matches(text, std::regex(R"re(\shref="([^"]*)")re"))) {
            const std::size_t hash = href.find('#');
            const std::string page = hash == 0 ? name : href.substr(0, hash);
            const auto target = pages.find(page);
            const bool reached =
                href.find(':') == std::string::npos && target != pages.end() &&
                (hash == std::string::npos || Anchors(target->second).count(href.substr(hash + 1)));
            if (!reached) faults.push_back(name + ": " + href);
        }
    }
    return faults;
}

// The pages no chain of links from start reaches.
inline std::vector<std::string> UnreachedPages(const Pages& pages, const std::string& start) {
    std::set<std::string> reached = {start};
    std::vector<std::string> queue = {start};
    while (!queue.empty()) {
        const std::string page = queue.back();
        queue.pop_back();
        const auto text = pages.find(page);
        if (text == pages.end()) continue;
        for (const std::string& href :
             Matches(text->second, std::regex(R"re(\shref="([^"#]*)[^"]*")re")))
            if (!href.empty() && reached.insert(href).second) queue.push_back(href);
    }
    std::vector<std::string> unreached;
    for (const auto& [name, text] : pages)
        if (!reached.count(name)) unreached.push_back(name);
    return unreached;
}

}  // namespace help_pages
