/*
 * Checks UCI message text in both directions: parse_uci_message turns a line into a UCIMessage and
 * to_string writes its canonical form. Tables of fixed lines pin down what is read, skipped or
 * refused, hand-built messages pin down the writing, and two round-trip tests join the halves, one
 * comparing messages and one comparing text. The last test times the parser on very long lines
 * built from LONG_LINES. The tests share nothing but constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "test_helpers.hpp"
#include "test_support.hpp"
#include "parsing/parsing.hpp"
#include "uci_message.hpp"

using namespace quillmere_uci;
using quillmere_uci::test_support::mv;
using quillmere_uci::test_support::parse_ok;
using quillmere_uci::test_support::payload;
using M = UCIMessage;

namespace {

// Both views point at string literals, which live for the whole program. A case built from a
// temporary std::string would leave them dangling.
struct LineCase {
    std::string_view line;
    std::string_view text;  // the canonical text of the parsed message
};

// Each line is parsed and the message written back: the text pins down both
// the case and its payload.
TEST(MessageParse, LinesGiveTheirCanonicalText) {
    // The bench depths sit on the edge of 32 bits: 4294967295 is the largest unsigned value and is
    // kept, while 4294967296 is one too many, so the depth is dropped and plain "bench" remains. A
    // bad optional part costs that part and not the message, as with the ponder move of bestmove.
    const LineCase cases[] = {
        // Simple commands, with surroundings that must not matter.
        {"uci", "uci"},
        {"  isready  ", "isready"},
        {"isready\n", "isready"},
        {"isready\r\n", "isready"},
        {"\t quit \t\r\n", "quit"},
        {"uci extra words", "uci"},
        {"ucinewgame", "ucinewgame"},
        {"stop", "stop"},
        {"ponderhit", "ponderhit"},
        {"uciok", "uciok"},
        {"readyok", "readyok"},
        {"d", "d"},
        {"ttentry", "ttentry"},
        {"getpv", "getpv"},
        {"eval", "eval"},
        {"evaltable", "evaltable"},
        {"compiler", "compiler"},
        {"eval table", "eval"},
        {"undomove", "undomove"},
        {"u", "undomove"},
        // Unrecognised words in front are skipped.
        {"xyzzy uci", "uci"},
        {"xyzzy isready", "isready"},
        {"foo bar\tdebug on", "debug on"},
        // A keyword whose body fails is skipped like any other word.
        {"setoption foo uci", "uci"},
        {"bestmove xyz readyok", "readyok"},
        {"id foo stop", "stop"},
        // debug
        {"debug", "debug on"},
        {"debug on", "debug on"},
        {"debug off", "debug off"},
        {"debug banana", "debug off"},
        {"debug on off", "debug on"},
        // setoption
        {"setoption name Hash value 64", "setoption name Hash value 64"},
        {"setoption name Clear Hash", "setoption name Clear Hash"},
        {"setoption name Clear   Hash value  a  b ", "setoption name Clear   Hash value a  b"},
        {"setoption name Hash value", "setoption name Hash value <empty>"},
        {"setoption name value 5", "setoption name  value 5"},
        // makemove
        {"makemove e2e4", "makemove e2e4"},
        {"m e2e4", "makemove e2e4"},
        {"m e7e8q", "makemove e7e8q"},
        {"m", "makemove"},
        {"m xyz", "makemove"},
        {"m e2e9", "makemove"},
        // bench
        {"bench", "bench"},
        {"bench depth 7", "bench depth 7"},
        {"bench 7", "bench"},
        {"bench depth x", "bench"},
        {"bench depth -1", "bench"},
        {"bench depth 4294967296", "bench"},
        {"bench depth 4294967295", "bench depth 4294967295"},
        // bestmove
        {"bestmove e2e4", "bestmove e2e4"},
        {"bestmove e2e4 ponder e7e5", "bestmove e2e4 ponder e7e5"},
        {"bestmove e2e4 ponder", "bestmove e2e4"},
        {"bestmove e2e4 ponder xyz", "bestmove e2e4"},
        {"bestmove a7a8n", "bestmove a7a8n"},
        // id
        {"id name Big Engine 2", "id name Big Engine 2"},
        {"id name  Big   Engine ", "id name Big   Engine"},
        {"id author Korvald", "id author Korvald"},
        {"id name", "id name "},
        // Payload commands, covered in detail by their own tests.
        {"position startpos moves e2e4", "position startpos moves e2e4"},
        {"go infinite", "go infinite"},
        {"info depth 3", "info depth 3"},
        {"info", "info "},
        {"option name Hash type spin default 32 min 1 max 131072",
         "option name Hash type spin default 32 min 1 max 131072"},
    };
    for (const LineCase& c : cases) {
        const auto parsed = parse_uci_message(c.line);
        // The assertion has to come before the dereference below. It leaves the test at the first
        // line that does not parse, whereas a wrong text only marks the test as failed and lets
        // the later cases run.
        ASSERT_TRUE(parsed) << "line: \"" << c.line << "\"";
        EXPECT_EQ(to_string(*parsed), c.text) << "line: \"" << c.line << "\"";
    }
}

TEST(MessageParse, LinesWithoutACommandFail) {
    // Keywords match by exact case and as whole words, so "UCI" and "makemoves" are refused. The
    // bytes C2 A0, a no-break space in UTF-8, do not separate words, which leaves "uci" glued to
    // "now". In "id nick X" the body of id fails and no later word is a command, so the whole line
    // fails.
    const std::string_view lines[] = {
        "", "   ", "\r\n", "xyzzy", "UCI", "ISREADY", "Uci", "id", "id nick X", "bestmove",
        "bestmove xyz", "setoption Hash 64", "setoption",
        "option name X", "option name X type slider", "makemoves", "\xFF\xFE\xFD",
        "uci\xC2\xA0now",
        // A carriage return right after "go" stops the word from being read at all.
        "go\rinfinite",
        "xyzzy\ruci",
    };
    for (const std::string_view line : lines) {
        const auto parsed = parse_uci_message(line);
        // The message streamed here is evaluated when the expectation fails, that is, when a line
        // did parse. The conditional keeps the dereference valid for either outcome.
        EXPECT_FALSE(parsed) << "line: \"" << line << "\" parsed as \""
                             << (parsed ? to_string(*parsed) : "") << "\"";
        if (!parsed) {
            // The error is read on the failed branch alone, since a result that holds a message
            // has no error to give.
            EXPECT_EQ(parsed.error(), ParseUCIMessageError{});
        }
    }
    EXPECT_EQ(ParseUCIMessageError{}.text(), "Error parsing UCI message");
}

TEST(MessageParse, SimpleBodiesKeepTheirFields) {
    // The fields are checked directly because the text can hide a difference: an empty value is
    // written as <empty>, but the field holds an empty string. With no "value" word the field has
    // no value at all, and the two spaces inside the name survive.
    const auto clear = payload<M::SetOption>("setoption name Clear  Hash");
    EXPECT_EQ(clear.name, "Clear  Hash");
    EXPECT_FALSE(clear.value);

    const auto empty_value = payload<M::SetOption>("setoption name Hash value");
    EXPECT_EQ(empty_value.name, "Hash");
    EXPECT_EQ(empty_value.value, "");

    // The word "value" ends the name even when it comes first, so the name is present but has
    // length zero, and 5 still becomes the value.
    const auto empty_name = payload<M::SetOption>("setoption name value 5");
    EXPECT_EQ(empty_name.name, "");
    EXPECT_EQ(empty_name.value, "5");

    EXPECT_EQ(payload<M::MakeMove>("m e2e4").move, mv("e2e4"));
    // A word that is not a move leaves the optional move empty while the message itself still
    // parses. Code that handles MakeMove must therefore test the field before using it.
    EXPECT_FALSE(payload<M::MakeMove>("m xyz").move);
    EXPECT_EQ(payload<M::Bench>("bench depth 7").depth, 7u);
    EXPECT_FALSE(payload<M::Bench>("bench depth x").depth);

    const auto best = payload<M::BestMove>("bestmove e2e4 ponder e7e5");
    EXPECT_EQ(best.best_move, mv("e2e4"));
    EXPECT_EQ(best.ponder, mv("e7e5"));

    const auto name = payload<M::Id>("id name Big Engine 2");
    EXPECT_EQ(name.name, "Big Engine 2");
    EXPECT_FALSE(name.author);
    const auto author = payload<M::Id>("id author Korvald");
    EXPECT_FALSE(author.name);
    EXPECT_EQ(author.author, "Korvald");
}

TEST(MessageFormat, WritesEveryCase) {
    // These messages are built by hand to reach combinations such as an Id with both fields or
    // with neither. Bench{0} shows that a depth of zero is a value and is written, unlike an
    // absent one. In the second Go the time control comes out ahead of the depth, giving "go
    // infinite depth 12".
    const std::pair<M, std::string_view> cases[] = {
        {M{M::Debug{false}}, "debug off"},
        {M{M::SetOption{"Hash", ""}}, "setoption name Hash value <empty>"},
        {M{M::SetOption{"", std::nullopt}}, "setoption name "},
        {M{M::Id{"Engine", "Someone"}}, "id name Engine author Someone"},
        {M{M::Id{std::nullopt, std::nullopt}}, "id"},
        {M::id_name("Quillmere (rev abc)"), "id name Quillmere (rev abc)"},
        {M::id_author("Korvald"), "id author Korvald"},
        {M::id_name(""), "id name "},
        {M{M::BestMove{mv("e7e8q"), mv("d2d1n")}}, "bestmove e7e8q ponder d2d1n"},
        {M{M::MakeMove{std::nullopt}}, "makemove"},
        {M{M::Bench{0}}, "bench depth 0"},
        {M{M::Go{}}, "go"},
        {M{M::Go{UCISearchControl{{}, std::nullopt, 12, std::nullopt},
                 UCITimeControl{UCITimeControl::Infinite{}}}},
         "go infinite depth 12"},
        {M{M::Info{UCIInfo{}}}, "info "},
        {M{M::Option{UCIOptionConfig{UCIOptionConfig::Spin{"Threads", 1, 1, 1}}}},
         "option name Threads type spin default 1 min 1 max 1"},
    };
    for (const auto& [message, text] : cases) {
        EXPECT_EQ(to_string(message), text);
    }
    // The extra parentheses around the second argument stop the macro from splitting it at the
    // comma inside the braces. Each helper must fill its own field and leave the other one absent,
    // not empty.
    EXPECT_EQ(M::id_name("X"), (M{M::Id{"X", std::nullopt}}));
    EXPECT_EQ(M::id_author("Y"), (M{M::Id{std::nullopt, "Y"}}));
}

// Writing a message and reading the text back gives the same message, for
// one value of every case.
TEST(MessageFormat, EveryCaseSurvivesARoundTrip) {
    UCIInfo info;
    info.depth = 4;
    info.pv = {mv("e2e4")};
    // Every alternative of the variant needs at least one message here, or the check of seen at
    // the end of the test fails. The values must also survive the writer unchanged, since whole
    // messages are compared.
    const M messages[] = {
        M{M::Uci{}},
        M{M::Debug{true}},
        M{M::Debug{false}},
        M{M::IsReady{}},
        M{M::SetOption{"Clear Hash", std::nullopt}},
        M{M::SetOption{"Hash", "128"}},
        M{M::UCINewGame{}},
        M{M::Position{UCIPosition{UCIPositionBase{UCIPositionBase::StartPos{}}, {mv("d2d4")}}}},
        M{M::Go{std::nullopt, UCITimeControl{UCITimeControl::MoveTime{std::chrono::seconds(3)}}}},
        M{M::Stop{}},
        M{M::PonderHit{}},
        M{M::Quit{}},
        M::id_name("Quillmere (rev 0123abcd)"),
        M::id_author("Korvald"),
        M{M::UciOk{}},
        M{M::ReadyOk{}},
        M{M::BestMove{mv("e2e4"), std::nullopt}},
        M{M::BestMove{mv("g1f3"), mv("g8f6")}},
        M{M::Info{info}},
        M{M::Option{UCIOptionConfig{UCIOptionConfig::Button{"Clear Hash"}}}},
        M{M::D{}},
        M{M::TTEntry{}},
        M{M::MakeMove{std::nullopt}},
        M{M::MakeMove{mv("b7b8r")}},
        M{M::UndoMove{}},
        M{M::GetPV{}},
        M{M::Eval{}},
        M{M::Bench{std::nullopt}},
        M{M::Bench{9}},
        M{M::EvalTable{}},
        M{M::Compiler{}},
    };
    // One flag per alternative, sized from the variant itself. When an alternative is added the
    // array grows with it, and its flag stays false until a message for it joins the list above.
    bool seen[std::variant_size_v<M::Variant>] = {};
    for (const M& message : messages) {
        const std::string text = to_string(message);
        const auto parsed = parse_uci_message(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, message) << text;
        // Marked after the assertion that the text parsed, so a flag stands for a trip that went
        // all the way to the comparison.
        seen[message.value.index()] = true;
    }
    for (std::size_t i = 0; i < std::variant_size_v<M::Variant>; ++i) {
        EXPECT_TRUE(seen[i]) << "no round trip for case " << i;
    }
}

TEST(MessageModel, CasesAreInDeclarationOrder) {
    // An index is the place of an alternative in the variant, so these numbers break when one is
    // inserted, removed or moved. Putting a new one ahead of Go, for example, would turn its 6
    // into 7 and shift all those behind it. With 25 alternatives the last index is 24.
    EXPECT_EQ(std::variant_size_v<M::Variant>, 25u);
    EXPECT_EQ(parse_ok("uci").value.index(), 0u);
    EXPECT_EQ(parse_ok("go").value.index(), 6u);
    EXPECT_EQ(parse_ok("id name X").value.index(), 10u);
    EXPECT_EQ(parse_ok("option name X type button").value.index(), 15u);
    EXPECT_EQ(parse_ok("bench").value.index(), 22u);
    EXPECT_EQ(parse_ok("evaltable").value.index(), 23u);
    EXPECT_EQ(parse_ok("compiler").value.index(), 24u);
}

// Lines made of protocol words, numbers, moves and odd bytes: the parser
// never crashes, and the text of whatever it reads is a fixed point
// (reading it again and writing it gives the same text).
TEST(MessageParse, RandomLinesReachAFixedPointAfterOneRoundTrip) {
    // The empty and blank entries produce runs of blanks, and the lone lead bytes and the cut
    // sequence "\xE2\x80" are invalid UTF-8. Numbers such as 4294967296 and squares such as e2e9
    // look right but are out of range.
    const std::string_view words[] = {
        "uci", "debug", "on", "isready", "setoption", "name", "value", "position", "startpos",
        "fen", "moves", "go", "infinite", "ponder", "wtime", "btime", "winc", "binc",
        "movestogo", "movetime", "searchmoves", "mate", "depth", "nodes", "stop", "id",
        "author", "bestmove", "info", "seldepth", "time", "pv", "score", "cp", "lowerbound",
        "upperbound", "currline", "refutation", "string", "option", "type", "spin", "combo",
        "check", "button", "default", "min", "max", "var", "<empty>", "bench", "m", "u",
        "e2e4", "e7e8q", "a1h8", "e2e9", "0", "7", "-20", "+3", "4294967296", "x", "true",
        "\xC3\xA9", "\xFF", "\xE2\x80", "\r", "\xC2\xA0", "\t", "", "  ",
    };
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // may map the same random numbers differently in another library, so the lines can differ
    // there.
    std::mt19937 random(20240611);
    // Both bounds of the distribution are included, hence the size less one. Without it the pick
    // could index past the end of words.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    int parsed_lines = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string line;
        // The length is drawn once, when the loop starts. A draw of 0 leaves the line empty, which
        // is a valid input that simply does not parse.
        for (int n = length(random); n > 0; --n) {
            line += words[pick(random)];
            line += ' ';
        }
        const auto parsed = parse_uci_message(line);
        if (!parsed) {
            continue;
        }
        ++parsed_lines;
        const std::string text = to_string(*parsed);
        const auto again = parse_uci_message(text);
        ASSERT_TRUE(again) << "line: \"" << line << "\" text: \"" << text << "\"";
        // Text is compared with text and not with the random line, which may hold words the parser
        // drops. For "bench 7" the first text is "bench", and reading that must give "bench"
        // again.
        EXPECT_EQ(to_string(*again), text) << "line: \"" << line << "\"";
    }
    // Guards against a test that passes because almost nothing parsed: at least 1501 of the 5000
    // lines must have reached the comparison.
    EXPECT_GT(parsed_lines, 1500);
}

// A line of one pattern repeated: the patterns in front of which the
// parser must not read the rest of the line again at every word.
struct LongLine {
    std::string_view head;
    std::string_view repeated;
    std::string_view tail;

    // The size is a lower limit, not an exact length: whole repetitions are added until it is
    // reached, and the tail comes on top. With "info string " (12 bytes), "x " and 15 bytes asked
    // for, the line grows to 14 and then stops at 16. The repeated part must not be empty, or the
    // loop would not end for a short head.
    std::string text(std::size_t bytes) const {
        std::string line(head);
        while (line.size() < bytes) {
            line += repeated;
        }
        line += tail;
        return line;
    }
};

// Some rows offer a new command start at every repetition, such as "option name " with no type
// ever following, so each start fails. Others open one command and give it a huge body, or hold no
// command word at all.
constexpr LongLine LONG_LINES[] = {
    {"", "option name ", ""},
    {"", "option name ", "type bogus"},
    {"", "option name x \t  ", "type bogus"},
    {"option name x type combo ", "var x ", ""},
    {"option name x type spin default ", "x ", "max 5"},
    {"", "setoption name ", ""},
    {"setoption name ", "x ", "value y"},
    {"", "position fen ", ""},
    {"position startpos moves ", "e2e4 ", ""},
    {"go searchmoves ", "e2e4 ", ""},
    {"info pv ", "e2e4 ", ""},
    {"info string ", "x ", ""},
    {"", "id ", ""},
    {"", "bestmove ", ""},
    {"", "xyzzy ", ""},
};

// Seconds to parse each of the lines once.
double seconds_to_parse(const std::vector<std::string>& lines) {
    // A steady clock cannot be set back during the run, so the difference is never negative.
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& line : lines) {
        static_cast<void>(parse_uci_message(line));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Parsing takes time in proportion to the line: twice the line, about twice
// the time, where reading the rest of the line again at every word would
// take four times as long. A busy machine only adds noise, which makes the
// ratio larger, so the comparison is tried a few times; a parser whose time
// grows with the square of the line never passes it. Lines of 1 MB and
// 2 MB, a quarter of that in the slow sanitizer and debug builds.
TEST(MessageParse, TimeGrowsInProportionToTheLine) {
    const std::size_t bytes = quillmere_test::SLOW_BUILD ? 1 << 18 : 1 << 20;
    std::vector<std::string> short_lines;
    std::vector<std::string> long_lines;
    // All lines are built before the timing starts, so that allocating and filling megabytes of
    // text does not count towards the parser's time.
    for (const LongLine& line : LONG_LINES) {
        short_lines.push_back(line.text(bytes));
        long_lines.push_back(line.text(2 * bytes));
    }
    double ratio = 0;
    for (int attempt = 0; attempt < 7; ++attempt) {
        ratio = seconds_to_parse(long_lines) / seconds_to_parse(short_lines);
        // The limit of 3 lies halfway between the 2 of linear growth and the 4 of quadratic
        // growth. The first ratio below it ends the loop, and if none of the seven is, the last
        // one stays in ratio and fails the expectation below.
        if (ratio < 3) {
            break;
        }
    }
    EXPECT_LT(ratio, 3);
}

}  // namespace
