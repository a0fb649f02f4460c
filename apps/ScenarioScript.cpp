// Scenario script parser. Lines are split into whitespace-separated words that remember where
// they start, so that commands whose last argument is free text (a string key value, a log
// text, a sound file with spaces) can take "the rest of the line" verbatim.
#include "apps/ScenarioScript.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "engine/services/Files.hpp"

namespace app {
namespace {

// One blank-delimited piece of a line. `text` views the caller's line rather than copying it, and
// `begin` lets LineParser::rest() and span() cut the original text again with its inner blanks
// intact.
struct Word {
    std::string_view text;
    std::size_t begin = 0;  // offset in the line
};

// The blanks are a fixed set, so the result doesn't depend on the locale, and bytes of non-ASCII
// names never count as blanks. Counting '\r' lets files with CRLF line ends parse the same. '\n'
// isn't needed because parseScript() cuts at it first.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A `#` at the start of the line or after a blank starts a comment; one inside a word (an
// address with a fragment) does not.
std::string_view stripComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Everything from the '#' on is dropped before any command sees the line, so free text
        // can't hold a '#' after a blank: `key title a #1` stores "a", while `key title a#1`
        // stores "a#1".
        if (line[i] == '#' && (i == 0 || isSpace(line[i - 1]))) return line.substr(0, i);
    }
    return line;
}

// Runs of blanks count as one separator, so no word is ever empty; a blank line gives an empty
// vector.
std::vector<Word> split(std::string_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        // Trailing blanks leave `i` at the end with nothing after them; the test keeps that from
        // adding an empty word.
        if (i > start) words.push_back({line.substr(start, i - start), start});
    }
    return words;
}

// Accepts a number only when it fills the whole text: "3x", "" and "+" give nullopt.
// std::from_chars ignores the locale, so the decimal sign is a point on each machine.
std::optional<double> parseDouble(std::string_view s) {
    // std::from_chars takes a leading '-' but not a '+', so the plus is dropped here to let "+5"
    // read as 5.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double value = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    // std::from_chars also reads "inf" and "nan"; the finite test refuses them, so later range
    // checks and comparisons work on ordinary numbers.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole-number twin of parseDouble(). A value too large for T fails instead of wrapping, so
// with the default int "3000000000" gives nullopt; callers with wider limits ask for std::int64_t.
template <class T = int>
std::optional<T> parseInt(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T value = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, value);
    if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Judges the name by its text alone, without touching the disk. Any ".." part is refused, even in
// "a/../b.png" which would end up inside again, but dots within a part are fine, as in "a..b.png".
bool isInsideFolder(const std::string& name) {
    const std::filesystem::path p(name);
    // An embedded NUL would end the name early in system calls that take C strings, so the file
    // opened would differ from the name checked.
    if (p.is_absolute() || name.find('\0') != std::string::npos) return false;
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

// The names `expect audio` accepts, matched by exact spelling and case in isAudioCall(). A name
// not listed here makes the script fail to parse.
constexpr std::array kAudioCalls = {
    "playBackgroundMusic",   "stopBackgroundMusic",      "pauseBackgroundMusic",
    "resumeBackgroundMusic", "setBackgroundMusicVolume", "playEffect",
    "stopAllEffects",        "pauseAllEffects",          "setEffectsVolume",
};

// The properties `expect node` accepts. parseExpect() treats "visible" and "image" as text and the
// others as numbers, so a new textual property has to be added to its `textual` test too.
constexpr std::array kNodeProperties = {
    "visible", "opacity", "tag", "x", "y", "rotation", "scale", "image", "zorder",
};

// Parses one line into `cmd`; returns an error text, empty on success.
class LineParser {
public:
    // Keeps a view of `line` and a reference to `cmd`, so both must outlive the parser. `line`
    // should arrive trimmed and without its comment, as parseScript() passes it.
    LineParser(std::string_view line, ScriptCommand& cmd) : m_line(line), m_cmd(cmd) {
        m_words = split(line);
    }

    // Needs a line with at least one word, since it reads word 0 unchecked; parseScript() skips
    // blank lines for this. After an error the command may be half filled and must be dropped.
    std::string parse();

private:
    [[nodiscard]] std::size_t size() const { return m_words.size(); }
    // Has no bounds check: callers test size() or call exactly() first.
    [[nodiscard]] std::string_view word(std::size_t i) const { return m_words[i].text; }
    // The line from word i to its end (empty past the last word).
    [[nodiscard]] std::string_view rest(std::size_t i) const {
        // Cuts from the line itself rather than joining words, so double blanks inside a value
        // survive.
        return i < size() ? trim(m_line.substr(m_words[i].begin)) : std::string_view{};
    }
    // The text from word `first` up to (not including) word `last`.
    [[nodiscard]] std::string_view span(std::size_t first, std::size_t last) const {
        if (first >= last) return {};
        // The cut runs up to where word `last` begins, which takes in the blanks before it; trim()
        // removes them. `last` must be the index of an existing word.
        return trim(
            m_line.substr(m_words[first].begin, m_words[last].begin - m_words[first].begin));
    }
    std::string expectCount(std::size_t from, std::string_view what);
    std::string exactly(std::size_t n) const;
    std::string point(std::size_t& i, ScriptPoint& out) const;
    std::string parseExpect();

    std::string_view m_line;
    ScriptCommand& m_cmd;
    std::vector<Word> m_words;
};

// Reads `<5`, `>= 2` or a plain value. A plain value keeps its text and, if it parses, its number
// too, so the same expectation can be checked against a string or a number. Empty text is accepted
// and has no number.
std::string parseExpectation(std::string_view text, Expectation& out) {
    out = {};
    using C = Expectation::Compare;
    struct Sign {
        std::string_view text;
        C compare;
    };
    // The two-character signs must come first: were "<" tried before "<=", the text "<=5" would
    // leave "=5", which isn't a number.
    for (Sign s : {Sign{"<=", C::LessEqual}, Sign{">=", C::GreaterEqual}, Sign{"<", C::Less},
                   Sign{">", C::Greater}}) {
        if (!text.starts_with(s.text)) continue;
        out.compare = s.compare;
        out.text = std::string(trim(text.substr(s.text.size())));
        out.number = parseDouble(out.text);
        if (!out.number) return "a comparison wants a number after " + std::string(s.text);
        return {};
    }
    out.text = std::string(text);
    out.number = parseDouble(text);
    return {};
}

// Checks that the line has exactly n words, the command included. The message names the first
// surplus word, or the command when words are missing. Commands call it before reading their
// arguments by index.
std::string LineParser::exactly(std::size_t n) const {
    // Appending to a string (not `"literal" + std::string`) keeps g++ 12 at -O3 from a false
    // -Wrestrict inside libstdc++'s insert.
    if (size() > n) return std::string("unexpected '").append(word(n)).append("'");
    if (size() < n) return std::string("'").append(word(0)).append("' is missing an argument");
    return {};
}

// Reads the count from the line's last word alone, so a comparison sign must touch its number, as
// in `>=2`. `from` is the lowest index the count may have, which keeps an earlier argument from
// being taken for it.
std::string LineParser::expectCount(std::size_t from, std::string_view what) {
    if (size() <= from) return std::string(what) + " needs a count as its last word";
    std::string err = parseExpectation(word(size() - 1), m_cmd.expected);
    if (!err.empty()) return err;
    // The number was parsed as a double, so "2.5" gets this far; comparing it with its floor
    // refuses it, and negative counts go the same way.
    if (!m_cmd.expected.number || *m_cmd.expected.number < 0 ||
        std::floor(*m_cmd.expected.number) != *m_cmd.expected.number) {
        return "the count '" + std::string(word(size() - 1)) + "' is not a whole number";
    }
    return {};
}

// Reads a point starting at word `i` and moves `i` past it, by one word for `@X,Y` and by two for
// the other forms. On an error `i` stays put. Callers chain calls and then pass `i` to exactly()
// to catch surplus words.
std::string LineParser::point(std::size_t& i, ScriptPoint& out) const {
    if (i >= size()) return "a point is missing (X Y, @X,Y or node NAME)";
    const std::string_view w = word(i);
    if (w.starts_with('@')) {
        const auto comma = w.find(',');
        // For "@100,50" the comma is at 4, so x comes from the three characters after '@' and y
        // from index 5 on. The pair has to be one word, with no blank after the comma.
        const auto x =
            comma == std::string_view::npos ? std::nullopt : parseDouble(w.substr(1, comma - 1));
        const auto y =
            comma == std::string_view::npos ? std::nullopt : parseDouble(w.substr(comma + 1));
        if (!x || !y) return "bad design point '" + std::string(w) + "' (want @X,Y)";
        out = {ScriptPoint::Kind::Design, *x, *y, {}, 0, 0};
        ++i;
        return {};
    }
    if (w == "node") {
        if (i + 1 >= size()) return "'node' needs a name";
        const std::string_view target = word(i + 1);
        out = {ScriptPoint::Kind::Node, 0, 0, std::string(target), 0, 0};
        // The first '+' splits the name from the offset: `node play+10,-5` gives node "play", dx
        // 10 and dy -5. A node whose name holds a '+' can't be named this way.
        if (const auto plus = target.find('+'); plus != std::string_view::npos) {
            out.node = std::string(target.substr(0, plus));
            const std::string_view offset = target.substr(plus + 1);
            const auto comma = offset.find(',');
            const auto dx = comma == std::string_view::npos ? std::nullopt
                                                            : parseDouble(offset.substr(0, comma));
            const auto dy = comma == std::string_view::npos ? std::nullopt
                                                            : parseDouble(offset.substr(comma + 1));
            if (!dx || !dy)
                return "bad node offset '" + std::string(target) + "' (want NAME+DX,DY)";
            out.dx = *dx;
            out.dy = *dy;
        }
        // Catches a target such as "+10,5", where the part before the '+' is empty.
        if (out.node.empty()) return "'node' needs a name";
        i += 2;
        return {};
    }
    const auto x = parseDouble(w);
    // A lone X at the end of the line gives no y and falls into the error below instead of reading
    // past the last word.
    const auto y = i + 1 < size() ? parseDouble(word(i + 1)) : std::nullopt;
    if (!x || !y) return "bad point at '" + std::string(w) + "' (want X Y, @X,Y or node NAME)";
    out = {ScriptPoint::Kind::View, *x, *y, {}, 0, 0};
    i += 2;
    return {};
}

std::string LineParser::parse() {
    const std::string_view cmd = word(0);
    ScriptCommand& c = m_cmd;
    if (cmd == "key") {
        if (size() < 3) return "key wants NAME VALUE (or NAME absent)";
        c.name = std::string(word(1));
        const std::string_view value = rest(2);
        // `absent` is a reserved word here, so a key can't be set to that exact string.
        if (value == "absent") {
            c.op = Op::RemoveKey;
            return {};
        }
        c.op = Op::SetKey;
        c.value = std::string(value);
        // The type follows from how the value looks: "true" is Bool, "42" and "+42" are Int, and
        // "1.5", "true x" or a number beyond int are String. The text is stored as written in each
        // case.
        if (value == "true" || value == "false") {
            c.valueType = ScriptCommand::ValueType::Bool;
        } else if (parseInt(value)) {
            c.valueType = ScriptCommand::ValueType::Int;
        } else {
            c.valueType = ScriptCommand::ValueType::String;
        }
        return {};
    }
    if (cmd == "online") {
        c.op = Op::Online;
        // The word count is checked first because word(1) would read past the end on a bare
        // `online`.
        if (auto e = exactly(2); !e.empty()) return e;
        if (word(1) != "on" && word(1) != "off") return "online wants on or off";
        c.flag = word(1) == "on";
        return {};
    }
    struct Bare {
        std::string_view word;
        Op op;
    };
    for (Bare b :
         {Bare{"launch", Op::Launch}, Bare{"back", Op::Back}, Bare{"background", Op::Background},
          Bare{"foreground", Op::Foreground}, Bare{"reward", Op::Reward}}) {
        if (cmd != b.word) continue;
        c.op = b.op;
        return exactly(1);
    }
    if (cmd == "wait") {
        c.op = Op::Wait;
        if (auto e = exactly(2); !e.empty()) return e;
        const auto s = parseDouble(word(1));
        // The limit is written out in the message as well, so a change to kMaxWaitSeconds needs
        // the text changed too.
        if (!s || *s < 0 || *s > kMaxWaitSeconds)
            return "wait wants seconds from 0 to 86400 (one virtual day)";
        c.seconds = *s;
        return {};
    }
    if (cmd == "frames") {
        c.op = Op::Frames;
        if (auto e = exactly(2); !e.empty()) return e;
        // Parsed as 64-bit to match the wide range of the count. The top value in the message,
        // 5184000, is 86400 seconds at 60 frames each.
        const auto n = parseInt<std::int64_t>(word(1));
        if (!n || *n < 0 || *n > kMaxFrames)
            return "frames wants a whole number from 0 to 5184000 (one virtual day)";
        c.count = *n;
        return {};
    }
    for (Bare b : {Bare{"tap", Op::Tap}, Bare{"down", Op::Down}, Bare{"move", Op::Move},
                   Bare{"up", Op::Up}}) {
        if (cmd != b.word) continue;
        c.op = b.op;
        std::size_t i = 1;
        if (auto e = point(i, c.from); !e.empty()) return e;
        return exactly(i);
    }
    if (cmd == "drag") {
        c.op = Op::Drag;
        std::size_t i = 1;
        if (auto e = point(i, c.from); !e.empty()) return e;
        if (auto e = point(i, c.to); !e.empty()) return e;
        // The move count used when the line gives none. In `drag 10 20 node play 5` the points
        // take words 1 to 4, leaving word 5 to replace it.
        c.count = 20;
        if (i < size()) {
            const auto n = parseInt<std::int64_t>(word(i));
            if (!n || *n < 1 || *n > kMaxFrames)
                return "drag's move count wants a whole number from 1 to 5184000";
            c.count = *n;
            ++i;
        }
        return exactly(i);
    }
    if (cmd == "shot" || cmd == "dump") {
        c.op = cmd == "shot" ? Op::Shot : Op::Dump;
        if (size() < 2) return std::string(cmd) + " wants a file name";
        // Takes the rest of the line, so a file name may hold blanks without quotes.
        c.value = std::string(rest(1));
        // A script writes only inside the shots folder; a place elsewhere is for the command
        // line to name.
        if (!isInsideFolder(c.value)) {
            return std::string(cmd) + " wants a name inside --shots (no absolute path, no '..')";
        }
        return {};
    }
    if (cmd == "expect") return parseExpect();
    return "unknown command '" + std::string(cmd) + "'";
}

// Handles lines whose first word is `expect`; word 1 picks the check. Checks with free text in the
// middle take their last word as the count or state and use span() for what lies between.
std::string LineParser::parseExpect() {
    ScriptCommand& c = m_cmd;
    if (size() < 2) return "expect wants what to check";
    const std::string_view what = word(1);
    if (what == "scene") {
        c.op = Op::ExpectScene;
        if (auto e = exactly(3); !e.empty()) return e;
        c.name = std::string(word(2));
        return {};
    }
    if (what == "ended") {
        c.op = Op::ExpectEnded;
        return exactly(2);
    }
    if (what == "var" || what == "key") {
        c.op = what == "var" ? Op::ExpectVar : Op::ExpectKey;
        if (size() < 3) return "expect " + std::string(what) + " wants NAME VALUE";
        c.name = std::string(word(2));
        // A string variable may be expected empty; a key needs a value or `absent`.
        if (c.op == Op::ExpectKey && size() < 4) return "expect key wants NAME VALUE (or absent)";
        // With `expect var NAME` and nothing more, rest(3) is empty, which becomes an expectation
        // of empty text. `absent` gets no special handling here and is passed on as plain text.
        return parseExpectation(rest(3), c.expected);
    }
    if (what == "node") {
        if (size() < 4) return "expect node wants NAME PROPERTY VALUE (or NAME absent)";
        c.name = std::string(word(2));
        // Only exactly four words mean absence; with more, `absent` is looked up as a property
        // name and refused.
        if (size() == 4 && word(3) == "absent") {
            c.op = Op::ExpectNodeAbsent;
            return {};
        }
        c.op = Op::ExpectNode;
        c.property = std::string(word(3));
        if (!isNodeProperty(c.property)) return "unknown node property '" + c.property + "'";
        if (size() < 5) return "expect node " + c.name + " " + c.property + " wants a value";
        if (auto e = parseExpectation(rest(4), c.expected); !e.empty()) return e;
        const bool textual = c.property == "visible" || c.property == "image";
        // parseExpectation() accepts `<5` for any property, so an ordering on a textual one has to
        // be turned down here.
        if (textual && c.expected.compare != Expectation::Compare::Equal) {
            return "'" + c.property + "' cannot be compared with < or >";
        }
        if (c.property == "visible" && c.expected.text != "true" && c.expected.text != "false") {
            return "visible wants true or false";
        }
        if (!textual && !c.expected.number) return "'" + c.property + "' wants a number";
        return {};
    }
    if (what == "file") {
        c.op = Op::ExpectFile;
        if (size() < 4) return "expect file wants NAME exists (or NAME absent)";
        const std::string_view state = word(size() - 1);
        if (state != "exists" && state != "absent") return "expect file ends with exists or absent";
        c.flag = state == "exists";
        // The name is everything between `file` and the last word, so it may hold blanks; the size
        // check above guarantees it has at least one word.
        c.name = std::string(span(2, size() - 1));
        return {};
    }
    if (what == "host" || what == "audio") {
        c.op = what == "host" ? Op::ExpectHost : Op::ExpectAudio;
        if (auto e = exactly(4); !e.empty()) return e;
        c.name = std::string(word(2));
        if (c.op == Op::ExpectAudio && !isAudioCall(c.name)) {
            return "unknown audio call '" + c.name + "'";
        }
        return expectCount(3, "expect " + std::string(what));
    }
    if (what == "sound" || what == "messagebox") {
        c.op = what == "sound" ? Op::ExpectSound : Op::ExpectMessageBox;
        if (size() < 4) return "expect " + std::string(what) + " wants TEXT N";
        // In `expect sound a b.mp3 2` the text is words 2 and 3, "a b.mp3", and the last word is
        // the count.
        c.name = std::string(span(2, size() - 1));
        return expectCount(3, "expect " + std::string(what));
    }
    if (what == "loops") {
        c.op = Op::ExpectLoops;
        if (auto e = exactly(3); !e.empty()) return e;
        return expectCount(2, "expect loops");
    }
    if (what == "music") {
        c.op = Op::ExpectMusic;
        if (auto e = exactly(3); !e.empty()) return e;
        c.value = std::string(word(2));
        if (c.value != "playing" && c.value != "paused" && c.value != "stopped") {
            return "expect music wants playing, paused or stopped";
        }
        return {};
    }
    if (what == "shot") {
        c.op = Op::ExpectShot;
        if (size() < 3) return "expect shot wants a reference image (and a tolerance)";
        std::size_t end = size();
        // A tolerance is looked for only when a name is left in front of it, so `expect shot 12`
        // reads "12" as the file name.
        if (size() >= 4) {
            // A last word that isn't a whole number belongs to the name: `ref.png 8` gives
            // tolerance 8, while `my ref.png` is a name with a blank. A name ending in a separate
            // number therefore needs a tolerance after it.
            if (const auto tolerance = parseInt(word(size() - 1))) {
                if (*tolerance < 0 || *tolerance > 255) return "a tolerance is from 0 to 255";
                c.count = *tolerance;
                end = size() - 1;
            }
        }
        c.value = std::string(end == size() ? rest(2) : span(2, end));
        if (c.value.find('\0') != std::string::npos) return "a file name cannot hold a NUL";
        return {};
    }
    if (what == "log" || what == "nolog") {
        c.op = what == "log" ? Op::ExpectLog : Op::ExpectNoLog;
        if (size() < 3) return "expect " + std::string(what) + " wants a text";
        c.name = std::string(rest(2));
        return {};
    }
    return "unknown check 'expect " + std::string(what) + "'";
}

}  // namespace

// Checks a numeric value. `tolerance` widens equality only; the orderings are exact. An
// expectation without a number never holds, and neither does a NaN value, since its comparisons
// are all false.
bool Expectation::holds(double value, double tolerance) const {
    if (!number) return false;
    switch (compare) {
        case Compare::Equal:
            return std::fabs(value - *number) <= tolerance;
        case Compare::Less:
            return value < *number;
        case Compare::LessEqual:
            return value <= *number;
        case Compare::Greater:
            return value > *number;
        case Compare::GreaterEqual:
            return value >= *number;
    }
    return false;
}

// Checks a value as text, character for character: "5.0" doesn't match an expected "5" here,
// though the numeric overload would accept it. An ordering never holds for text.
bool Expectation::holds(std::string_view value) const {
    return compare == Compare::Equal && value == text;
}

// Rebuilds the expectation for messages. The sign was cut off and the blanks trimmed in parsing,
// so `>= 2` comes back as ">=2".
std::string Expectation::describe() const {
    switch (compare) {
        case Compare::Equal:
            return text;
        case Compare::Less:
            return "<" + text;
        case Compare::LessEqual:
            return "<=" + text;
        case Compare::Greater:
            return ">" + text;
        case Compare::GreaterEqual:
            return ">=" + text;
    }
    return text;
}

bool isAudioCall(std::string_view call) {
    for (const char* c : kAudioCalls) {
        if (call == c) return true;
    }
    return false;
}

bool isNodeProperty(std::string_view property) {
    for (const char* p : kNodeProperties) {
        if (property == p) return true;
    }
    return false;
}

// Parses the text line by line and stops at the first error, returning its line number and no
// script, so a caller never gets part of one. Line numbers start at 1 and count blank and comment
// lines.
ScriptResult parseScript(std::string_view text) {
    // Some editors begin a UTF-8 file with a byte-order mark; it is no part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Script script;
    int lineNumber = 0;
    bool sawOther = false;  // a line that is neither `key` nor `online`
    bool recording = false;
    std::size_t pos = 0;
    // The bound is inclusive so that the empty piece after a final newline is visited too; a last
    // line without a newline sets `pos` to size + 1, which ends the loop.
    while (pos <= text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNumber;
        if (lineNumber == 2 && trim(raw) == kRecordingMark) recording = true;
        // A complete recording ends with an empty piece after its last newline and passes;
        // leftover text there means the final line may be cut short, and `wait 12` could be the
        // start of `wait 120`.
        if (recording && nl == std::string_view::npos && !raw.empty()) {
            return {std::nullopt, lineNumber,
                    "the last line has no newline: the recording was cut off while it was "
                    "written"};
        }
        // Reads flags from a first line such as `#! --a 3`, giving "--a" and "3". The line then
        // goes on to stripComment(), which empties it because it starts with '#', so it yields no
        // command.
        if (lineNumber == 1 && raw.starts_with("#!")) {
            const auto words = split(raw.substr(2));
            // Flags only: a "#!/path" interpreter line is an ordinary comment.
            if (!words.empty() && words.front().text.starts_with("--")) {
                for (const Word& w : words) script.flags.emplace_back(w.text);
            }
        }
        const std::string_view line = trim(stripComment(raw));
        if (line.empty()) continue;

        ScriptCommand cmd;
        cmd.line = lineNumber;
        // Holds the line without its comment and outer blanks, copied because `line` only views
        // the caller's text.
        cmd.source = std::string(line);
        LineParser parser(line, cmd);
        if (std::string error = parser.parse(); !error.empty()) {
            return {std::nullopt, lineNumber, std::move(error)};
        }
        // Launch may appear once, preceded only by `key` and `online` lines, which may also follow
        // it. The duplicate test comes first so that a second launch gets its own message.
        if (cmd.op == Op::Launch) {
            if (script.hasLaunch) return {std::nullopt, lineNumber, "a second launch"};
            if (sawOther) {
                return {std::nullopt, lineNumber,
                        "launch comes after other lines; only key and online may precede it"};
            }
            script.hasLaunch = true;
        } else if (cmd.op != Op::SetKey && cmd.op != Op::RemoveKey && cmd.op != Op::Online) {
            sawOther = true;
        }
        script.commands.push_back(std::move(cmd));
    }
    return {std::move(script), 0, {}};
}

ScriptResult loadScript(const std::string& path) {
    std::string error;
    const auto bytes = eng::readRegularFile(path, kMaxScriptBytes, error);
    if (!bytes) return {std::nullopt, 0, "cannot read " + path + ": " + error};
    return parseScript(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace app
