#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The user guide that ships with the program: its folder and fixed pages, the page of each
// technique, the topic index that Help > "Topic Search" searches and the pages' own text, which
// it searches when the index has no entry. Targets are page file names relative to the help
// folder, with an optional "#anchor".
namespace help_topics {

inline constexpr char kFolder[] = "help";
inline constexpr char kContentsPage[] = "index.html";
inline constexpr char kHelpOnHelpPage[] = "using_help.html";
inline constexpr char kMethodsPage[] = "methods.html";
// The index page: every <a href="target">keyword</a> on it is one topic.
inline constexpr char kTopicIndexPage[] = "topics.html";

// The page of technique (0-based) of method group (0-based), with the technique's anchor, as
// the method grid's F1 opens it; the methods page for a pair outside the technique catalogue.
std::string TechniquePage(int group, int technique);

// The anchor a technique has on its group's page: its name in lower case, each run of other
// characters than letters and digits made one '-' ("Mixed Mode" is "mixed-mode").
std::string AnchorOf(std::string_view name);

struct Topic {
    std::string keyword;
    std::string target;
};

// The topics of an index page's text, in the page's order; entities in the keywords are
// decoded.
std::vector<Topic> ParseTopicIndex(std::string_view html);
// The topics of the index page at path. Throws platform::FileError when it cannot be read.
std::vector<Topic> ReadTopicIndex(const std::filesystem::path& path);

// The topics whose keyword holds every word of query, letter case aside: those that begin
// with the query's first word come first, each part in index order. An empty query finds all.
std::vector<Topic> FindTopics(const std::vector<Topic>& topics, std::string_view query);

// A page of the guide as the text search reads it.
struct Page {
    std::string target;  // file name in the help folder
    std::string title;   // of its <title>, or the file name when it has none
    std::string text;    // of its <body>: tags dropped, entities decoded, blanks folded
};

Page ParsePage(std::string target, std::string_view html);
// Every ".html" page of folder but the topic index, by file name. Throws platform::FileError
// when the folder or a page cannot be read.
std::vector<Page> ReadPages(const std::filesystem::path& folder);

// The pages whose text holds every word of query, letter case aside, as topics named by the
// page's title, in the order of pages. An empty query finds none.
std::vector<Topic> FindInPages(const std::vector<Page>& pages, std::string_view query);

}  // namespace help_topics
