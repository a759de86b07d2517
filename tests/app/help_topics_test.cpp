// The user guide that ships with the program: the technique pages F1 opens, the topic index
// and its search, where the installed program finds the guide, and the pages' links.

#include "app/help_topics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/shipped_folder.h"
#include "instrument/technique_catalogue.h"
#include "platform/errors.h"
#include "tests/app/help_pages_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using help_topics::Topic;
using testing::ElementsAre;
using testing::IsEmpty;

// The input order is kept, so comparing the result checks a search's ranking as well as its hits.
// Page search results pass through here too, with the page title standing as the keyword.
std::vector<std::string> Keywords(const std::vector<Topic>& topics) {
    std::vector<std::string> keywords;
    for (const Topic& topic : topics) keywords.push_back(topic.keyword);
    return keywords;
}

// A run of characters other than letters and digits becomes a single dash, and none is left at
// either end: "dE/dt<" ends as "de-dt", and "  Eoc  monitor " loses its outer spaces while the two
// inner ones give one dash.
TEST(HelpTopics, AnchorsAreTheNamesInLowerCaseWithDashes) {
    struct Case {
        const char* name;
        const char* anchor;
    };
    const Case cases[] = {
        {"Standard", "standard"},
        {"Mixed Mode", "mixed-mode"},
        {"Stop when dE/dt<", "stop-when-de-dt"},
        {"  Eoc  monitor ", "eoc-monitor"},
        {"AC Voltammetry", "ac-voltammetry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(help_topics::AnchorOf(c.name), c.anchor);
    }
}

// F1 in the method grid: every technique of the catalogue has its group's page and its anchor
// there; a method outside the catalogue gets the methods page.
TEST(HelpTopics, EveryTechniqueOpensItsGroupsPageAtItsAnchor) {
    const help_pages::Pages pages = help_pages::ReadPages(help_pages::ShippedHelpFolder());
    // A literal target pins the form, page then '#' then anchor. The loop below asks only whether
    // each target exists, so it would still pass if two techniques had swapped places.
    EXPECT_EQ(help_topics::TechniquePage(2, 2), "method_transients.html#mixed-mode");
    for (int group = 0; group < technique_catalogue::kGroupCount; ++group) {
        for (int technique = 0; technique < technique_catalogue::kGroups[group].count;
             ++technique) {
            const std::string target = help_topics::TechniquePage(group, technique);
            SCOPED_TRACE(target);
            const std::size_t hash = target.find('#');
            // Going on without a '#' would be misleading: npos + 1 wraps to 0, and the whole
            // target would be looked up as an anchor.
            ASSERT_NE(hash, std::string::npos);
            // A missing page has to end the test here, because pages.at below would throw instead
            // of reporting the target named in the trace.
            ASSERT_TRUE(pages.count(target.substr(0, hash)));
            EXPECT_TRUE(help_pages::Anchors(pages.at(target.substr(0, hash)))
                            .count(target.substr(hash + 1)));
        }
    }
    // In each pair one index is outside the catalogue: the group in the first two, the technique
    // in the last two.
    const std::pair<int, int> outside[] = {{-1, 0}, {6, 0}, {0, 4}, {3, -1}};
    for (const auto& [group, technique] : outside)
        EXPECT_EQ(help_topics::TechniquePage(group, technique), "methods.html");
}

// Four list items yield two topics. The link in the paragraph is outside the list, one item has no
// link, and the last link is never closed. Keywords lose inner tags, have entities decoded and
// have runs of white space, line breaks included, reduced to one space.
TEST(HelpTopics, TheIndexIsTheLinksOfItsListItems) {
    const std::vector<Topic> topics = help_topics::ParseTopicIndex(
        "<p><a href=\"index.html\">Contents</a></p>\n<ul>\n"
        "<li><a href=\"a.html#x\">Save  &amp;\n load</a></li>\n"
        "<li>no link here</li>\n"
        "<li> <a href=\"b.html\"><b>Bold</b> &lt;entry&gt;</a> and text</li>\n"
        "<li><a href=\"c.html\">unfinished");
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].keyword, "Save & load");
    EXPECT_EQ(topics[0].target, "a.html#x");
    EXPECT_EQ(topics[1].keyword, "Bold <entry>");
    EXPECT_EQ(topics[1].target, "b.html");
}

TEST(HelpTopics, SearchKeepsTopicsWithEveryWordThoseBeginningWithItFirst) {
    // Matches at the beginning and further in alternate here, which makes the ranking visible: for
    // "data", the second and fourth entries move ahead of the first and third, and each pair keeps
    // its index order.
    const std::vector<Topic> index = {{"Add data", "a"},
                                      {"Data Explorer", "b"},
                                      {"Load data", "c"},
                                      {"Data page", "d"},
                                      {"Export to spreadsheet", "e"}};
    struct Case {
        const char* query;
        std::vector<std::string> keywords;
    };
    // Case and spacing are ignored, the words may come in either order ("page data" finds "Data
    // page"), and part of a word is enough ("spread"). A blank query returns the whole index in
    // its own order.
    const Case cases[] = {
        {"data", {"Data Explorer", "Data page", "Add data", "Load data"}},
        {"DATA  load", {"Load data"}},
        {"page data", {"Data page"}},
        {"spread", {"Export to spreadsheet"}},
        {"nothing", {}},
        {"  ", {"Add data", "Data Explorer", "Load data", "Data page", "Export to spreadsheet"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Keywords(help_topics::FindTopics(index, c.query)), c.keywords);
    }
}

// Words the index lacks are looked for in the pages' text; the page's title names it.
TEST(HelpTopics, PageSearchFindsPagesWhoseTextHoldsEveryWord) {
    const std::vector<help_topics::Page> pages = {
        help_topics::ParsePage("cv.html",
                               "<html><head><title>Cyclic &amp; linear</title></head>\n"
                               "<body class=\"x\"><h1>Sweeps</h1><p>At \"Scanrate\" from\n"
                               "<b>E start</b> &lt;to&gt; the vertex.</p></body></html>"),
        help_topics::ParsePage("files.html", "<body><p>A CSV copy of each run</p></body>"),
    };
    EXPECT_EQ(pages[0].title, "Cyclic & linear");
    // Text on either side of a tag is separated by one space, as in "Sweeps At". Entities must not
    // be decoded before the tags are removed, or "&lt;to&gt;" would be dropped as if it were a
    // tag.
    EXPECT_EQ(pages[0].text, "Sweeps At \"Scanrate\" from E start <to> the vertex.");
    // A page without a title element goes by its file name, so a hit on it still has something to
    // show.
    EXPECT_EQ(pages[1].title, "files.html");
    struct Case {
        const char* query;
        std::vector<std::string> titles;
    };
    // One page must hold all the words: "sweeps" and "csv" each occur, but on different pages, so
    // together they find nothing. Hits keep the order of the pages. Unlike the topic search, a
    // blank query finds nothing.
    const Case cases[] = {
        {"scanrate", {"Cyclic & linear"}},
        {"START  VERTEX", {"Cyclic & linear"}},
        {"csv run", {"files.html"}},
        {"a", {"Cyclic & linear", "files.html"}},
        {"sweeps csv", {}},
        {"title", {}},  // the head is not the page's text
        {" ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Keywords(help_topics::FindInPages(pages, c.query)), c.titles);
    }
    EXPECT_EQ(help_topics::FindInPages(pages, "csv").front().target, "files.html");
}

// The shipped pages but the index itself, whose entries the index search already has.
TEST(HelpTopics, TheShippedPagesAreSearchedWithoutTheIndexPage) {
    const fs::path folder = help_pages::ShippedHelpFolder();
    const std::vector<help_topics::Page> pages = help_topics::ReadPages(folder);
    // The count comes from the link check's own reader, which includes the index page. It shows
    // that exactly one page is left out, and the loop below shows which one.
    EXPECT_EQ(pages.size(), help_pages::ReadPages(folder).size() - 1);
    for (const help_topics::Page& page : pages)
        EXPECT_NE(page.target, help_topics::kTopicIndexPage);
    EXPECT_THAT(Keywords(help_topics::FindInPages(pages, "scanrate")),
                testing::Contains("CyclicVoltammetry methods"));
    TempDir dir;
    // The folder is never created. A guide that cannot be listed must raise an error naming its
    // path, not pass for a guide without pages.
    EXPECT_THAT([&] { help_topics::ReadPages(dir / "missing"); },
                testing::ThrowsMessage<platform::FileError>(
                    testing::HasSubstr("cannot list '" + (dir / "missing").string() + "'")));
}

TEST(HelpTopics, AnIndexThatCannotBeReadIsNamed) {
    TempDir dir;
    const fs::path missing = dir / "topics.html";
    EXPECT_THAT([&] { help_topics::ReadTopicIndex(missing); },
                testing::ThrowsMessage<platform::FileError>(
                    testing::HasSubstr("cannot open '" + missing.string() + "'")));
}

// The shipped index lists every entry in order and each leads somewhere (see the link check).
TEST(HelpTopics, TheShippedIndexHasAnEntryPerListItem) {
    const fs::path index = help_pages::ShippedHelpFolder() / help_topics::kTopicIndexPage;
    const std::vector<Topic> topics = help_topics::ReadTopicIndex(index);
    const std::string text = ReadBytes(index);
    // Counting the raw "<li>" tags gives a figure that does not depend on the parser. A shipped
    // item without a complete link is skipped by ReadTopicIndex and makes the two counts differ.
    // Items written with attributes are not counted here.
    std::size_t items = 0;
    for (std::size_t at = text.find("<li>"); at != std::string::npos;
         at = text.find("<li>", at + 1))
        ++items;
    EXPECT_EQ(topics.size(), items);
    // An empty index would satisfy the comparison above with 0 on both sides, so a minimum size is
    // asked for as well.
    EXPECT_GT(topics.size(), 100u);
    EXPECT_THAT(Keywords(help_topics::FindTopics(topics, "tafel")), ElementsAre("Tafel Plot"));
}

// The installed program lies in <prefix>/bin and finds the guide in <prefix>/share/kelvosoft;
// a build's program has it beside itself, which wins.
TEST(ShippedFolder, BesideTheExecutableFirstThenTheInstalledDataFolder) {
    struct Case {
        const char* name;
        bool beside;
        bool installed;
        const char* expected;
    };
    // With no guide in either place the answer is still the program's own folder, not an error.
    const Case cases[] = {
        {"build tree", true, false, "prefix/bin"},
        {"installed", false, true, "prefix/share/kelvosoft"},
        {"both", true, true, "prefix/bin"},
        {"neither", false, false, "prefix/bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path bin = dir / "prefix/bin";
        // The program's folder exists in every row, even where no guide lies beside it.
        fs::create_directories(bin);
        const std::pair<bool, fs::path> helps[] = {{c.beside, bin},
                                                   {c.installed, dir / "prefix/share/kelvosoft"}};
        for (const auto& [wanted, folder] : helps) {
            if (!wanted) continue;
            fs::create_directories(folder / "help");
            WriteBytes(folder / "help/index.html", "<html></html>");
        }
        // The second argument is relative to bin. Paths compare by their elements, not by the
        // folder they lead to, so the "installed" row also requires that
        // "prefix/bin/../share/kelvosoft" comes back with the ".." resolved.
        EXPECT_EQ(ShippedFolder(bin, "../share/kelvosoft"), dir / c.expected);
    }
}

// The check of the pages' links finds each kind of fault.
TEST(ShippedHelp, TheLinkCheckFindsMissingPagesAnchorsAndOutsideReferences) {
    const help_pages::Pages pages = {
        {"index.html",
         "<a href=\"a.html\">a</a> <a href=\"a.html#here\">x</a>"
         " <a href=\"gone.html\">g</a> <a href=\"a.html#gone\">y</a>"},
        {"a.html",
         "<h2 id=\"here\">H</h2> <a href=\"#here\">self</a> <a href=\"#nowhere\">n</a>"
         " <a href=\"https://example.org/\">w</a> <img src=\"pic.png\">"},
        {"lost.html", "<p>no way here</p>"},
    };
    // Faults come page by page in name order. Within a.html the image comes first although it
    // stands last in the text, and the links follow in page order. The sound references, such as
    // "a.html#here" and "#here", are not reported.
    EXPECT_THAT(help_pages::LinkFaults(pages),
                ElementsAre("a.html: pic.png", "a.html: #nowhere", "a.html: https://example.org/",
                            "index.html: gone.html", "index.html: a.html#gone"));
    // A page that nothing links to is no link fault, so it needs this separate walk from the start
    // page. The missing gone.html is not listed, since it is not among the pages.
    EXPECT_THAT(help_pages::UnreachedPages(pages, "index.html"), ElementsAre("lost.html"));
}

// Every link of the shipped pages reaches a page and anchor of the guide, nothing is loaded
// from elsewhere, and every page can be reached from the contents.
TEST(ShippedHelp, EveryLinkReachesAPageOfTheGuide) {
    const help_pages::Pages pages = help_pages::ReadPages(help_pages::ShippedHelpFolder());
    // The program refers to these pages by constant. The link check alone would not notice one
    // missing from the guide if no other page linked to it.
    ASSERT_TRUE(pages.count(help_topics::kContentsPage));
    ASSERT_TRUE(pages.count(help_topics::kHelpOnHelpPage));
    ASSERT_TRUE(pages.count(help_topics::kMethodsPage));
    ASSERT_TRUE(pages.count(help_topics::kTopicIndexPage));
    EXPECT_THAT(help_pages::LinkFaults(pages), IsEmpty());
    EXPECT_THAT(help_pages::UnreachedPages(pages, help_topics::kContentsPage), IsEmpty());
}

}  // namespace
