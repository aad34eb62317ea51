/*
 * Writes a message as its protocol or console line. The public to_string starts an empty string
 * and hands it to one visitor, which picks the branch for the message's type at compile time and
 * appends the keyword and then the parts that are present. Positions, moves, clocks, info items
 * and option declarations are written by the to_string overloads of their own types. The two
 * factories build the id messages, which carry either a name or an author.
 */
#include "uci_message.hpp"

#include <type_traits>


namespace quillmere_uci {

namespace {

// How a setoption value that is present but empty is written.
constexpr std::string_view EMPTY_VALUE = "<empty>";

// False for every type, but known only once T is. A plain static_assert(false) in the last branch
// could be rejected by compilers even when no message type reaches it.
template <typename>
struct DependentFalse : std::false_type {};

// Appends to the text and does not clear it. Optional parts bring their own leading blank, so a
// part that is absent leaves no stray blank behind.
void append_message(std::string& text, const UCIMessage::Variant& value) {
    using M = UCIMessage;
    std::visit(
        [&text](const auto& message) {
            using T = std::decay_t<decltype(message)>;
            // The visitor receives a const reference, so T is the decayed type; without that no
            // comparison with a message struct would match.
            if constexpr (std::is_same_v<T, M::Uci>) {
                text += "uci";
            } else if constexpr (std::is_same_v<T, M::Debug>) {
                text += message.on ? "debug on" : "debug off";
            } else if constexpr (std::is_same_v<T, M::IsReady>) {
                text += "isready";
            } else if constexpr (std::is_same_v<T, M::SetOption>) {
                // The name goes out as it is, blanks included, as in "setoption name Move Overhead
                // value 100"; the word "value" marks where it ends.
                text += "setoption name ";
                text += message.name;
                // No value and an empty value stay distinct: the first ends the line after the
                // name, the second writes "value <empty>".
                if (message.value) {
                    text += " value ";
                    text += message.value->empty() ? EMPTY_VALUE : std::string_view(*message.value);
                }
            } else if constexpr (std::is_same_v<T, M::UCINewGame>) {
                text += "ucinewgame";
            } else if constexpr (std::is_same_v<T, M::Position>) {
                text += "position ";
                text += to_string(message.position);
            } else if constexpr (std::is_same_v<T, M::Go>) {
                text += "go";
                // The Ponder time control writes the word itself.
                const bool ponder_control =
                    message.time_control && std::holds_alternative<UCITimeControl::Ponder>(message.time_control->value);
                // A lone "go ponder" holds both the flag and the Ponder time control, and without
                // the second test would come out as "go ponder ponder". With "go ponder wtime 1000
                // btime 1000" the control is TimeLeft, so the flag has to supply the word, and it
                // does so ahead of the clocks.
                if (message.ponder && !ponder_control) {
                    text += " ponder";
                }
                if (message.time_control) {
                    text += ' ';
                    text += to_string(*message.time_control);
                }
                if (message.search_control) {
                    text += ' ';
                    text += to_string(*message.search_control);
                }
                // Perft is written after any controls that are set; with none of them the line is
                // just "go perft 5" for a depth of 5.
                if (message.perft) {
                    text += " perft ";
                    text += std::to_string(*message.perft);
                }
            } else if constexpr (std::is_same_v<T, M::Stop>) {
                text += "stop";
            } else if constexpr (std::is_same_v<T, M::PonderHit>) {
                text += "ponderhit";
            } else if constexpr (std::is_same_v<T, M::Quit>) {
                text += "quit";
            } else if constexpr (std::is_same_v<T, M::Id>) {
                text += "id";
                // Name and author are tested separately, so an Id holding both would put them on
                // one line. The factories below set one each, which gives the two separate id
                // lines.
                if (message.name) {
                    text += " name ";
                    text += *message.name;
                }
                if (message.author) {
                    text += " author ";
                    text += *message.author;
                }
            } else if constexpr (std::is_same_v<T, M::UciOk>) {
                text += "uciok";
            } else if constexpr (std::is_same_v<T, M::ReadyOk>) {
                text += "readyok";
            } else if constexpr (std::is_same_v<T, M::BestMove>) {
                text += "bestmove ";
                text += to_string(message.best_move);
                if (message.ponder) {
                    text += " ponder ";
                    text += to_string(*message.ponder);
                }
            } else if constexpr (std::is_same_v<T, M::Info>) {
                text += "info ";
                text += to_string(message.info);
            } else if constexpr (std::is_same_v<T, M::Option>) {
                text += "option ";
                text += to_string(message.config);
            } else if constexpr (std::is_same_v<T, M::D>) {
                text += "d";
            } else if constexpr (std::is_same_v<T, M::TTEntry>) {
                text += "ttentry";
            } else if constexpr (std::is_same_v<T, M::MakeMove>) {
                text += "makemove";
                // Without a move the bare word is written, which stands for playing the stored
                // move.
                if (message.move) {
                    text += ' ';
                    text += to_string(*message.move);
                }
            } else if constexpr (std::is_same_v<T, M::UndoMove>) {
                text += "undomove";
            } else if constexpr (std::is_same_v<T, M::GetPV>) {
                text += "getpv";
            } else if constexpr (std::is_same_v<T, M::Eval>) {
                text += "eval";
            } else if constexpr (std::is_same_v<T, M::EvalTable>) {
                text += "evaltable";
            } else if constexpr (std::is_same_v<T, M::Compiler>) {
                text += "compiler";
            } else if constexpr (std::is_same_v<T, M::Bench>) {
                text += "bench";
                if (message.depth) {
                    text += " depth ";
                    text += std::to_string(*message.depth);
                }
            } else {
                // A type added to the Variant without a branch above fails to compile here instead
                // of being written as an empty line.
                static_assert(DependentFalse<T>::value, "every message case has a text form");
            }
        },
        value);
}

}  // namespace

// Id is filled by position, name first and author second. Both fields have the same type, so
// swapping them here or in the struct would still compile and would mislabel the text.
UCIMessage UCIMessage::id_name(std::string_view name) {
    return UCIMessage{Id{std::string(name), std::nullopt}};
}

UCIMessage UCIMessage::id_author(std::string_view author) {
    return UCIMessage{Id{std::nullopt, std::string(author)}};
}

std::string to_string(const UCIMessage& message) {
    std::string text;
    append_message(text, message.value);
    return text;
}

}  // namespace quillmere_uci
