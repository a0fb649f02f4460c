// The user's folders after the XDG conventions, fresh file names and the browser's address
// check.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "apps/UserFolders.hpp"

namespace {
namespace fs = std::filesystem;

// Checks the folder lookups against an environment built from a map, so the variables of the
// machine running the tests play no part. The returned function owns its map, and the pointers it
// gives out stay good only while that function lives; an unset name gives null, as getenv does.
// The tests that need real files make a folder under the temporary directory, with the process id
// in its name so that parallel runs do not meet, and remove it at the end.
app::Getenv envOf(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

TEST(UserFolders, DataFolderFollowsXdg) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* expected;
    };
    // A relative XDG_DATA_HOME counts as unset and falls back to the folder under HOME. With
    // neither variable the result is an empty path.
    const Case cases[] = {
        {{{"HOME", "/home/a"}}, "/home/a/.local/share/makeover"},
        {{{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/data"}}, "/data/makeover"},
        {{{"HOME", "/home/a"}, {"XDG_DATA_HOME", "relative"}}, "/home/a/.local/share/makeover"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(app::dataFolder(envOf(c.env)).string(), c.expected);
    }
}

TEST(UserFolders, PicturesFolderFromTheEnvironmentOrUserDirs) {
    const fs::path config = fs::temp_directory_path() / ("user-dirs-" + std::to_string(::getpid()));
    fs::create_directories(config);
    // $HOME stands in the file as plain text and must be replaced by the HOME of the case, giving
    // /home/a/Bilder. The comment and the desktop entry before it have to be passed over.
    std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    struct Case {
        std::map<std::string, std::string> env;
        std::string expected;
    };
    const Case cases[] = {
        {{{"HOME", "/home/a"}}, "/home/a/Pictures"},
        {{{"HOME", "/home/a"}, {"XDG_PICTURES_DIR", "/pics"}}, "/pics"},
        {{{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", config.string()}}, "/home/a/Bilder"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(app::picturesFolder(envOf(c.env)).string(), c.expected);
    }
    fs::remove_all(config);
}

TEST(UserFolders, FreshNamesNeverReplaceAFile) {
    const fs::path dir = fs::temp_directory_path() / ("fresh-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    EXPECT_EQ(app::freshName(dir, "photo", "png"), dir / "photo.png");
    // With photo.png and photo-2.png both taken, the count has to go on to 3; the first repeat is
    // numbered 2, not 1.
    std::ofstream(dir / "photo.png") << "1";
    std::ofstream(dir / "photo-2.png") << "2";
    EXPECT_EQ(app::freshName(dir, "photo", "png"), dir / "photo-3.png");
    fs::remove_all(dir);
}

TEST(UserFolders, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme is matched whatever its case and must start the text, so a leading '-' is
    // refused. A host must follow the slashes, and a space or line break anywhere in these
    // addresses rules them out.
    const Case cases[] = {
        {"https://play.example/store/apps/dev?id=1", true},
        {"HTTP://EXAMPLE.ORG", true},
        {"http://127.0.0.1:8080/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"-https://x", false},
        {"http://", false},
        {"http:///path", false},
        {"https://a b", false},
        {"https://a\nb", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(app::isWebAddress(c.url), c.ok);
    }
}

}  // namespace
