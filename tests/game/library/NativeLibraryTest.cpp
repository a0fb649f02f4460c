// libmakeover.so as the host activity loads it: its dynamic symbol table holds exactly the JNI
// entries, and its needed libraries are the engine's and the game's, with no SDL and no VM (read
// from the ELF file itself, for whichever machine the build is for). And a host that only
// dlopens it (host_probe) gets a frame of the title screen equal, pixel for pixel, to the
// scenario runner's frame grab of the same moment, with a second thread's calls on the way
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/host/HostFrame.hpp"
#include "engine/render/Image.hpp"
#include "support/RunProgram.hpp"
#include "support/TempDir.hpp"

namespace {

#if defined(MAKEOVER_NO_NATIVE_LIBRARY)
TEST(NativeLibrary, Skipped) { GTEST_SKIP() << "no jni.h was found, so no library was built"; }
#else

// --- just enough of ELF64 (little-endian) for the dynamic section and symbols -----------------

struct ElfView {
    std::uint16_t machine = 0;
    std::set<std::string> exported;  // defined global and weak dynamic symbols
    std::set<std::string> needed;    // DT_NEEDED
    std::string problem;             // why the file could not be read
};

template <class T>
bool readAt(const std::vector<char>& file, std::uint64_t offset, T& out) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

std::string stringAt(const std::vector<char>& file, std::uint64_t table, std::uint64_t size,
                     std::uint64_t at) {
    if (at >= size || table + size > file.size()) return {};
    const char* start = file.data() + table + at;
    return {start, strnlen(start, size - at)};
}

// The layout of ELF64's header, section header, symbol and dynamic entry.
struct Header {
    unsigned char ident[16];
    std::uint16_t type, machine;
    std::uint32_t version;
    std::uint64_t entry, phoff, shoff;
    std::uint32_t flags;
    std::uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};
struct Section {
    std::uint32_t name, type;
    std::uint64_t flags, addr, offset, size;
    std::uint32_t link, info;
    std::uint64_t addralign, entsize;
};
struct Symbol {
    std::uint32_t name;
    unsigned char info, other;
    std::uint16_t shndx;
    std::uint64_t value, size;
};
struct Dynamic {
    std::int64_t tag;
    std::uint64_t value;
};
constexpr std::uint32_t kDynamicSection = 6, kDynamicSymbols = 11;
constexpr std::int64_t kNeeded = 1;
constexpr unsigned kGlobal = 1, kWeak = 2;

ElfView readElf(const std::string& path) {
    ElfView view;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), {});
    Header h{};
    if (!readAt(file, 0, h) ||
        std::memcmp(h.ident,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        h.ident[4] != 2 || h.ident[5] != 1 || h.shentsize != sizeof(Section)) {
        view.problem = "not a 64-bit little-endian ELF file: " + path;
        return view;
    }
    view.machine = h.machine;
    std::vector<Section> sections(h.shnum);
    for (std::uint16_t i = 0; i < h.shnum; ++i) {
        if (!readAt(file, h.shoff + std::uint64_t{i} * sizeof(Section), sections[i])) {
            view.problem = "truncated section headers";
            return view;
        }
    }
    for (const Section& s : sections) {
        if ((s.type != kDynamicSymbols && s.type != kDynamicSection) || s.link >= sections.size())
            continue;
        const Section& names = sections[s.link];
        if (s.type == kDynamicSymbols) {
            for (std::uint64_t at = s.offset; at + sizeof(Symbol) <= s.offset + s.size;
                 at += sizeof(Symbol)) {
                Symbol sym{};
                if (!readAt(file, at, sym)) break;
                const unsigned binding = sym.info >> 4;
                if (sym.shndx != 0 && (binding == kGlobal || binding == kWeak))
                    view.exported.insert(stringAt(file, names.offset, names.size, sym.name));
            }
        } else {
            for (std::uint64_t at = s.offset; at + sizeof(Dynamic) <= s.offset + s.size;
                 at += sizeof(Dynamic)) {
                Dynamic d{};
                if (!readAt(file, at, d) || d.tag == 0) break;
                if (d.tag == kNeeded)
                    view.needed.insert(stringAt(file, names.offset, names.size, d.value));
            }
        }
    }
    return view;
}

TEST(NativeLibrary, ExportsOnlyTheJniEntriesAndNeedsNoWindowOrVm) {
    const ElfView elf = readElf(NATIVE_LIBRARY);
    ASSERT_TRUE(elf.problem.empty()) << elf.problem;
#if defined(__aarch64__)
    EXPECT_EQ(elf.machine, 183) << "not an arm64 library";
#elif defined(__x86_64__)
    EXPECT_EQ(elf.machine, 62) << "not an x86-64 library";
#endif
    const std::string prefix = NATIVE_JNI_PREFIX;
    std::set<std::string> jni = {"JNI_OnLoad"};
    for (const char* method : {"myCppFunction", "myInternetMessage", "nativeFrameApi",
                               "nativeStart", "nativeStep", "nativeCompose", "nativeTouch",
                               "nativeBack", "nativePause", "nativeResume", "nativeStop"})
        jni.insert(prefix + "_" + method);
    EXPECT_EQ(elf.exported, jni);

    for (const char* library :
         {"libpixman-1.so.0", "libpng16.so.16", "libturbojpeg.so.0", "libz.so.1", "libsqlite3.so.0",
          "libpugixml.so.1", "libstdc++.so.6", "libc.so.6"}) {
        EXPECT_TRUE(elf.needed.count(library)) << "does not list " << library;
    }
    for (const std::string& library : elf.needed) {
        EXPECT_EQ(library.find("SDL"), std::string::npos) << library;
        EXPECT_EQ(library.find("jvm"), std::string::npos) << library;
        // Loaded when the first request is sent and the first TIFF decoded, not with the
        // library.
        EXPECT_EQ(library.find("libcurl"), std::string::npos) << library;
        EXPECT_EQ(library.find("libtiff"), std::string::npos) << library;
    }
}

TEST(NativeLibrary, AHostThatOnlyLoadsTheLibraryGetsTheRunnersTitleFrame) {
    constexpr int kWidth = 768, kHeight = 1024, kFrames = 150;
    const std::string seed = "7";
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());

    // The runner's frame grab, after the same number of steps of 1/60 s.
    {
        std::ofstream script(dir / "grab.scn");
        script << "frames " << kFrames << "\nexpect scene Splash\nshot title.png\n";
    }
    ASSERT_EQ(test::runToEnd({MAKEOVER_EXE, "--headless", "--script", dir / "grab.scn", "--assets",
                              NATIVE_ASSETS, "--data", dir / "runner-data", "--seed", seed,
                              "--offline", "--shots", dir.path()},
                             dir / "runner.log"),
              0)
        << test::readText(dir / "runner.log");
    const std::optional<eng::Image> grab = eng::Image::loadFile(dir / "title.png");
    ASSERT_TRUE(grab);
    ASSERT_EQ(grab->width(), kWidth);
    ASSERT_EQ(grab->height(), kHeight);

    ASSERT_EQ(test::runToEnd({HOST_PROBE, NATIVE_LIBRARY, NATIVE_ASSETS, dir / "host-data", seed,
                              std::to_string(kFrames), dir / "frame.rgba"},
                             dir / "probe.log"),
              0)
        << test::readText(dir / "probe.log");
    std::ifstream in(dir / "frame.rgba", std::ios::binary);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
    in.read(reinterpret_cast<char*>(frame.data()),
            static_cast<std::streamsize>(frame.size() * sizeof(std::uint32_t)));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(frame.size() * sizeof(std::uint32_t)));

    std::size_t differing = 0, first = frame.size();
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != eng::HostFrame::rgbaWord(grab->pixels()[i])) {
            ++differing;
            first = std::min(first, i);
        }
    }
    EXPECT_EQ(differing, 0u) << "first at x " << first % kWidth << ", y " << first / kWidth;
    // A title, not a blank frame.
    EXPECT_GT(std::set<std::uint32_t>(frame.begin(), frame.end()).size(), 100u);
}

#endif

}  // namespace
