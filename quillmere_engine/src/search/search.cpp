#include "search/search.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>

#include "evaluation/evaluation.hpp"
#include "tablebase.hpp"
#include "util/output.hpp"

namespace quillmere_engine::search {

using quillmere_core::move_gen::MoveGenFlags;

namespace {

// More plies than an iteration (at most 256) plus quiescence can go deep.
constexpr std::size_t MAX_LINE = 1024;

// Nodes per second over the elapsed time; 0 before any time has passed.
std::uint64_t per_second(std::uint64_t nodes, Duration elapsed) {
    if (elapsed.count() <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(nodes) * 1'000'000'000 /
                                      static_cast<std::uint64_t>(elapsed.count()));
}

// A score as it may be reported. A lower bound from a window that was
// widened many times can reach into the range of mate scores without any
// mate behind it; it is reported as the largest ordinary score instead,
// which is still a true bound.
Score bounded_report(Score score, ScoreBound bound) {
    const auto plies = score.as_mate_in_plies();
    if (bound == ScoreBound::Exact || !plies || std::abs(*plies) <= static_cast<std::int32_t>(constants::MAX_PV_PLY)) {
        return score;
    }
    return score > Score(0) ? Score::MATE_THRESHOLD : -Score::MATE_THRESHOLD;
}

// Whether the best move of an unfinished iteration replaces the last
// finished one. A move searched to the end with an exact score does; a move
// that had failed high (a lower bound) only when it is another move proven
// better than the finished line, since for the same move the finished line
// says more.
bool prefer_unfinished(const LineResult& unfinished, const LineResult& finished) {
    if (!finished.move || unfinished.bound == ScoreBound::Exact) {
        return true;
    }
    return unfinished.move != finished.move && unfinished.score > finished.score;
}

// Cuts the line after the move that ends the game by the rules as a GUI
// applies them: a threefold repetition or the fifty-move rule (mate and
// stalemate end a line by themselves).
void end_at_draw(std::vector<Move>& line, Board& board) {
    std::size_t made = 0;
    while (made < line.size()) {
        board.push_move_unchecked(line[made++]);
        if (board.current_position_repeated_at_least(2, Board::Repetition::ByRules) ||
            (board.halfmove_clock >= constants::FIFTY_MOVE_PLIES && board.legal_move_count() != 0)) {
            break;
        }
    }
    line.resize(made);
    for (std::size_t i = 0; i < made; ++i) {
        board.pop_move();
    }
}

}  // namespace

SearchContext::SearchContext(Worker& worker_, const Board& root, std::size_t thread, const SearchLimits& limits,
                             TranspositionTable& tt_, SearchSignals& signals_,
                             std::span<const std::unique_ptr<Worker>> helpers, const nnue::Network* network)
    : worker(worker_), time_manager(limits), board(worker_.board), tt(tt_), history(worker_.history),
      pawn_cache(worker_.pawn_cache), killers(worker_.killers), signals(signals_), limits_(limits), thread_(thread),
      helpers_(helpers),
      start_(TimeManager::Clock::now()), follows_ponder_(limits.ponder),
      multipv_(std::max<std::uint32_t>(1, limits.multipv)),
      tb_pieces_(std::min(tablebase::largest(), limits.tablebase.probe_limit)),
      tb_probe_depth_(static_cast<std::int16_t>(
          std::clamp<std::uint32_t>(limits.tablebase.probe_depth, 1, constants::MAX_ITERATIONS))),
      tb_rule50_(limits.tablebase.rule50) {
    // What the worker keeps from one search to the next is its board's room
    // and its history; the rest starts afresh.
    board = root;
    killers = KillerTable{};
    worker.nodes = 0;
    worker.tb_hits = 0;
    worker.completed.store(LineResult{});
    if (is_main()) {
        worker.standing.store(LineResult{});
    }
    publish_counters();
    publish_deadline();
    // What the main search reads of its helpers starts from nothing before
    // they start, so that it never sees a count or line of the search
    // before, however late a helper gets a core.
    for (const auto& helper : helpers_) {
        helper->published_nodes.store(0, std::memory_order_relaxed);
        helper->published_tb_hits.store(0, std::memory_order_relaxed);
        helper->completed.store(LineResult{});
    }
    // Room for the longest line the search can make, so that making moves
    // never allocates.
    board.history.reserve(board.history.size() + MAX_LINE);
    // The worker's accumulators serve the network they were made for.
    if (network) {
        if (!worker.accumulators || &worker.accumulators->network() != network) {
            worker.accumulators.emplace(*network);
        }
        accumulators_ = &*worker.accumulators;
        accumulators_->reset(board);
    }
    MoveList legal;
    board.legal_moves_ex(MoveGenFlags::ALL, legal);
    for (const Move move : legal) {
        if (limits.search_moves.empty() ||
            std::find(limits.search_moves.begin(), limits.search_moves.end(), move) != limits.search_moves.end()) {
            root_moves_.push(RootMove{move, 0});
        }
    }
    // Search moves none of which is legal here restrict nothing.
    if (root_moves_.empty()) {
        for (const Move move : legal) {
            root_moves_.push(RootMove{move, 0});
        }
    }
}

std::uint64_t SearchContext::total_nodes() const {
    std::uint64_t total = worker.nodes;
    for (const auto& helper : helpers_) {
        total += helper->published_nodes.load(std::memory_order_relaxed);
    }
    return total;
}

std::uint64_t SearchContext::total_tb_hits() const {
    std::uint64_t total = worker.tb_hits;
    for (const auto& helper : helpers_) {
        total += helper->published_tb_hits.load(std::memory_order_relaxed);
    }
    return total;
}

bool SearchContext::should_exit_search() {
    // Without a node limit there is nothing to count: the helpers' counts
    // are not read on this path then.
    if (!aborted && limits_.max_nodes != SearchLimits::NO_NODE_LIMIT) {
        aborted = limits_.nodes_reached(total_nodes());
    }
    return aborted;
}

void SearchContext::publish_counters() {
    worker.published_nodes.store(worker.nodes, std::memory_order_relaxed);
    worker.published_tb_hits.store(worker.tb_hits, std::memory_order_relaxed);
}

void SearchContext::follow_ponderhit() {
    if (follows_ponder_ && !signals.pondering.load(std::memory_order_acquire)) {
        follows_ponder_ = false;
        const TimeManager::Clock::duration since_epoch(signals.ponderhit_at.load(std::memory_order_relaxed));
        time_manager.restart(TimeManager::Clock::time_point(since_epoch));
        publish_deadline();
    }
}

void SearchContext::publish_deadline() {
    if (is_main() && !follows_ponder_) {
        signals.deadline.store(time_manager.deadline().time_since_epoch().count(), std::memory_order_relaxed);
    }
}

bool SearchContext::poll() {
    if (--poll_countdown_ != 0 || aborted) {
        return aborted;
    }
    poll_countdown_ = constants::POLL_INTERVAL;
    publish_counters();
    const std::uint64_t new_nodes = worker.nodes - nodes_at_last_poll_;
    const std::uint64_t total = signals.nodes.fetch_add(new_nodes, std::memory_order_relaxed) + new_nodes;
    nodes_at_last_poll_ = worker.nodes;
    if (!is_main()) {
        aborted = signals.stop_helpers.load(std::memory_order_relaxed) || signals.stop.load(std::memory_order_relaxed) ||
                  limits_.nodes_reached(total) ||
                  TimeManager::Clock::now().time_since_epoch().count() >=
                      signals.deadline.load(std::memory_order_relaxed);
    } else {
        follow_ponderhit();
        aborted = signals.stop.load(std::memory_order_relaxed) || (!follows_ponder_ && time_manager.out_of_time());
    }
    if (place_ != RunGate::NO_PLACE) {
        take_turns();
    }
    return aborted;
}

void SearchContext::take_turns() {
    RunGate& gate = *signals.gate;
    // A stopping thread keeps its turn until its search returns; the gate
    // opens once the answer is out.
    if (aborted) {
        return;
    }
    // The thread is alone on its core, unless one has just woken there (the
    // one reading the GUI's lines, at `stop`): that one then runs at once,
    // not at the system's next tick.
    std::this_thread::yield();
    const auto now = TimeManager::Clock::now();
    if (now - turn_began_ >= constants::GATE_TURN && gate.waiting() > 0) {
        gate.leave(place_);
        place_ = gate.enter();
        turn_began_ = TimeManager::Clock::now();
        // The gate opens once the search is over (answered, or the main
        // search has returned): a thread that waited stops at once.
        aborted = aborted || place_ == RunGate::NO_PLACE;
    }
}

bool SearchContext::check_soft_bound(std::int32_t iteration_depth) {
    follow_ponderhit();
    if (limits_.depth_reached(iteration_depth) || limits_.nodes_reached(total_nodes())) {
        return true;
    }
    // Until ponderhit only the depth and node limits hold.
    return !follows_ponder_ && time_manager.soft_bound_passed(iteration_depth);
}

void SearchContext::log_root_effort(Move move, std::uint64_t spent) {
    for (RootMove& root_move : root_moves_) {
        if (root_move.move == move) {
            root_move.nodes += spent;
            return;
        }
    }
}

double SearchContext::root_effort(Move move) const {
    for (const RootMove& root_move : root_moves_) {
        if (root_move.move == move) {
            // Never more than 1, and 0 rather than not a number before any
            // node was counted.
            const std::uint64_t nodes = worker.nodes;
            return nodes == 0 ? 0.0 : std::min(1.0, static_cast<double>(root_move.nodes) / static_cast<double>(nodes));
        }
    }
    return 0.0;
}

void SearchContext::restrict_root(MoveList& moves) const {
    std::uint32_t kept = 0;
    for (const Move move : moves) {
        const bool searched = std::any_of(root_moves_.begin(), root_moves_.end(),
                                          [&](const RootMove& r) { return r.move == move; });
        const bool taken = std::any_of(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(pv_index_),
                                       [&](const LineResult& line) { return line.move == OptionalMove(move); });
        if (searched && !taken) {
            moves[kept++] = move;
        }
    }
    moves.set_size(kept);
}

SearchInfo SearchContext::info_of(const LineResult& line, std::optional<std::uint32_t> multipv) {
    // A final record made of the published counters never counts fewer
    // than a record before it.
    publish_counters();
    return info_on(board, line, multipv, total_nodes(), total_tb_hits());
}

SearchInfo SearchContext::info_on(Board& root, const LineResult& line, std::optional<std::uint32_t> multipv,
                                  std::uint64_t nodes, std::uint64_t tb_hits) const {
    SearchInfo info;
    if (line.pv.empty()) {
        info.pv = tt.extract_pv(root);
    } else {
        info.pv.assign(line.pv.begin(), line.pv.end());
    }
    end_at_draw(info.pv, root);
    info.elapsed = TimeManager::Clock::now() - start_;
    info.nodes = nodes;
    info.nps = per_second(info.nodes, info.elapsed);
    info.tb_hits = tb_hits;
    info.depth = line.depth;
    info.seldepth = line.seldepth;
    info.hashfull = tt.occupancy();
    info.score = line.score;
    info.bound = line.bound;
    // At a root the tables rank, they know its value: only a mate the
    // search has found says more (how far it is).
    if (root_tablebase_score && !line.score.is_mate()) {
        info.score = *root_tablebase_score;
        info.bound = ScoreBound::Exact;
    }
    info.multipv = multipv;
    return info;
}

SearchResult SearchContext::result_of(const LineResult& line) {
    return result_on(board, line, total_nodes(), total_tb_hits());
}

SearchResult SearchContext::published_result_of(const LineResult& line, Board& scratch) const {
    std::uint64_t nodes = worker.published_nodes.load(std::memory_order_relaxed);
    std::uint64_t tb_hits = worker.published_tb_hits.load(std::memory_order_relaxed);
    for (const auto& helper : helpers_) {
        nodes += helper->published_nodes.load(std::memory_order_relaxed);
        tb_hits += helper->published_tb_hits.load(std::memory_order_relaxed);
    }
    return result_on(scratch, line, nodes, tb_hits);
}

SearchResult SearchContext::result_on(Board& root, const LineResult& line, std::uint64_t nodes,
                                      std::uint64_t tb_hits) const {
    SearchResult result{info_on(root, line, multipv_ > 1 ? std::optional<std::uint32_t>(1) : std::nullopt, nodes,
                                tb_hits),
                        line.move, OptionalMove()};
    if (!line.move) {
        return result;
    }
    // The reply the line expects, or failing that the table's move for the
    // position after the best move, when it is legal there.
    if (line.pv.size() >= 2 && OptionalMove(line.pv[0]) == line.move) {
        result.ponder_move = line.pv[1];
    } else {
        root.push_move_unchecked(line.move.move());
        if (const auto entry = tt.get(root.zobrist_hash); entry && entry->best_move &&
                                                            root.legal_moves().contains(entry->best_move.move())) {
            result.ponder_move = entry->best_move;
        }
        root.pop_move();
    }
    return result;
}

LineResult SearchContext::standing_line() const {
    // Only the first line decides the move; a move that raised alpha before
    // the stop was searched in full.
    if (pv_index_ > 0) {
        return lines_[0];  // this iteration's first line was finished
    }
    if (best_root_move) {
        const LineResult unfinished{best_root_move, bounded_report(root_score_, root_bound_), root_bound_, depth,
                                    seldepth, root_line_};
        if (prefer_unfinished(unfinished, final_line_)) {
            return unfinished;
        }
    }
    return final_line_;
}

SearchResult SearchContext::iterative_deepening_search(SearchReporter& reporter) {
    const bool main = is_main();
    reporter_ = main ? &reporter : nullptr;
    const bool several = main && multipv_ > 1;
    const std::size_t line_count = main ? multipv_ : 1;
    lines_.assign(std::clamp<std::size_t>(line_count, 1, std::max<std::size_t>(1, root_moves_.size())), LineResult{});
    std::vector<Score> previous(lines_.size(), Score(0));
    const auto report_lines = [&] {
        std::vector<SearchInfo> infos;
        infos.reserve(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            infos.push_back(info_of(lines_[i], several ? std::optional(i + 1) : std::nullopt));
        }
        reporter.receive_search_infos(std::move(infos));
    };

    // Line 1 of the last finished iteration; the best move of an
    // unfinished one, when it found one, replaces it.
    final_line_ = LineResult{};
    OptionalMove best_move;
    Score score(0);  // the last finished iteration's score

    // Every other helper starts a ply deeper, so that the threads are
    // seldom on the same iteration and fill the table with different depths.
    const std::int32_t first_depth = 1 + static_cast<std::int32_t>(thread_ % 2);
    if (signals.gate != nullptr) {
        // The main search's first turn is kept for it: it starts at once.
        place_ = main ? signals.gate->enter_first() : signals.gate->enter();
        turn_began_ = TimeManager::Clock::now();
        aborted = aborted || place_ == RunGate::NO_PLACE;
    }
    for (std::int32_t d = first_depth; d <= constants::MAX_ITERATIONS; ++d) {
        depth = static_cast<std::uint16_t>(d);
        bool finished = true;
        for (pv_index_ = 0; pv_index_ < lines_.size(); ++pv_index_) {
            best_root_move = OptionalMove();
            const Score line_score = aspiration_search(previous[pv_index_], static_cast<std::int16_t>(d));
            if (aborted) {
                finished = false;
                break;
            }
            lines_[pv_index_] = LineResult{best_root_move, line_score, ScoreBound::Exact, depth, seldepth, root_line_};
            if (pv_index_ == 0 && several && main) {
                worker.standing.store(lines_[0]);
            }
        }
        if (!finished) {
            final_line_ = standing_line();
            break;
        }
        std::stable_sort(lines_.begin(), lines_.end(),
                         [](const LineResult& a, const LineResult& b) { return a.score > b.score; });
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            previous[i] = lines_[i].score;
        }
        const LineResult& first = lines_[0];
        if (first.move) {
            best_move = first.move;
            final_line_ = first;
            worker.completed.store(first);
            publish_standing();
        }
        if (d == 1) {
            // Depth 1 is always followed by depth 2: no limit is looked at
            // before.
            if (main) {
                report_lines();
            }
            score = first.score;
            continue;
        }
        // A mate found within the depth just searched cannot get better.
        const auto plies = score.as_mate_in_plies();
        const bool mate_settled = first.move && plies && std::abs(*plies) <= d;
        time_manager.effort_factor = best_move ? root_effort(best_move.move()) : 0.0;
        const bool last = mate_settled || check_soft_bound(d) || limits_.mate_proven(first.score);
        // With one line the final record shows the last iteration; with
        // several, each iteration shows all of its lines.
        if (main && (several || !last)) {
            report_lines();
        }
        score = first.score;
        if (last) {
            break;
        }
    }
    if (signals.gate != nullptr) {
        if (place_ != RunGate::NO_PLACE) {
            signals.gate->leave(place_);
            place_ = RunGate::NO_PLACE;
        }
        signals.gate->unbind();
    }
    publish_counters();
    if (!main) {
        return SearchResult{};
    }

    if (!final_line_.move) {
        if (root_moves_.empty()) {
            // Checkmate or stalemate: the score says which.
            quillmere_core::util::write_error_line(
                "Search did not return root best move, engine is probably going to blunder!");
            final_line_.score = score;
            final_line_.depth = depth;
            final_line_.seldepth = seldepth;
        } else {
            // Stopped before the first move of depth 1 was searched: the
            // first move, scored by the static evaluation.
            final_line_ = LineResult{root_moves_[0].move, static_evaluation(), ScoreBound::Exact, 0, seldepth,
                                    Line{root_moves_[0].move}};
        }
    }
    return result_of(final_line_);
}

}  // namespace quillmere_engine::search
