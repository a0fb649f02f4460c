// The tables of libraries loaded on first use, when their library cannot be had: one that is not
// there, and one that is but is not the library asked for. No table, and one line naming the
// library and what went wrong. (SDL's own tables are tried beside the window's tests.)
#include <gtest/gtest.h>

#include <string>

#include "engine/particles/TiffLibrary.hpp"
#include "engine/services/CurlLibrary.hpp"
#include "support/LogLines.hpp"

namespace {

struct Case {
    const char* library;
    std::string line;  // the start of the one line logged
};

template <class Table, class Member>
void expectNoTable(const Case& c, Member Table::*member) {
    SCOPED_TRACE(c.library);
    const test::LogLines log;
    Table table;
    EXPECT_FALSE(table.load(c.library));
    EXPECT_EQ(table.*member, nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with(c.line)) << log.lines()[0];
}

const char* const kMissing = "libmakeover-no-such-library.so.0";

TEST(LoadedLibrary, ALibraryThatCannotBeHadGivesOneLineAndNoTable) {
    for (const Case& c : {Case{kMissing, std::string("curl: cannot load ") + kMissing + ": "},
                          Case{"libz.so.1", "curl: libz.so.1 has no curl_global_init: "}}) {
        expectNoTable(c, &eng::CurlLibrary::easy_init);
    }
    for (const Case& c : {Case{kMissing, std::string("tiff: cannot load ") + kMissing + ": "},
                          Case{"libz.so.1", "tiff: libz.so.1 has no TIFFOpenOptionsAlloc: "}}) {
        expectNoTable(c, &eng::TiffLibrary::ClientOpenExt);
    }
}

}  // namespace
