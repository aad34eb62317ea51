#include "tablebase_header.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace quillmere_engine::tablebase {

namespace {

// Piece codes in the tables: 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen,
// 6 king for White, the same plus 8 for Black.
constexpr std::uint8_t PAWN = 1;
constexpr std::uint8_t KING = 6;
constexpr std::uint8_t BLACK = 8;
constexpr std::string_view CODE_LETTERS = " PNBRQK";
// The order of the letters in a table's name.
constexpr std::string_view NAME_ORDER = "KQRBNP";
constexpr std::size_t MOST_PIECES = 7;

// How many pieces of each code a table holds.
struct Material {
    std::array<std::uint8_t, 16> count{};
    std::uint32_t pieces = 0;

    [[nodiscard]] std::uint32_t pawns(bool black) const { return count[PAWN + (black ? BLACK : 0)]; }
    [[nodiscard]] bool symmetric() const {
        return std::equal(count.begin() + 1, count.begin() + 7, count.begin() + 9);
    }
    friend bool operator==(const Material&, const Material&) = default;
};

std::optional<Material> material_of_name(std::string_view stem) {
    Material material;
    std::uint8_t colour = 0;
    for (const char c : stem) {
        if (c == 'v' && colour == 0) {
            colour = BLACK;
            continue;
        }
        const auto at = CODE_LETTERS.find(c);
        if (at == std::string_view::npos || at == 0) return std::nullopt;
        ++material.count[at + colour];
        ++material.pieces;
    }
    if (colour == 0 || material.count[KING] != 1 || material.count[KING + BLACK] != 1) return std::nullopt;
    return material;
}

// The material of a piece list; none when a code is no piece or a side has
// not one king.
std::optional<Material> material_of_codes(const std::array<std::uint8_t, MOST_PIECES>& codes, std::size_t n) {
    Material material;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t code = codes[i];
        if ((code & 7) == 0 || (code & 7) > KING) return std::nullopt;
        ++material.count[code];
        ++material.pieces;
    }
    if (material.count[KING] != 1 || material.count[KING + BLACK] != 1) return std::nullopt;
    return material;
}

// "KQvKR": each side's letters in the order of table names.
std::string name_of(const Material& material) {
    std::string name;
    for (const std::uint8_t colour : {std::uint8_t{0}, BLACK}) {
        if (colour) name += 'v';
        for (const char letter : NAME_ORDER) {
            name.append(material.count[CODE_LETTERS.find(letter) + colour], letter);
        }
    }
    return name;
}

// Bytes taken one after another from the start of the header; reading past
// its end fails the reader, and every later value is 0.
class Cursor {
public:
    explicit Cursor(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] std::uint64_t position() const { return position_; }
    std::uint32_t u8() { return take(1); }
    std::uint32_t u16() { return take(2); }
    std::uint32_t u32() { return take(4); }
    // The next n bytes, or none (and the reader fails).
    const unsigned char* bytes(std::size_t n) {
        if (!ok_ || bytes_.size() - position_ < n) {
            ok_ = false;
            return nullptr;
        }
        const unsigned char* at = bytes_.data() + position_;
        position_ += n;
        return at;
    }
    void align2() { position_ += position_ & 1; }

private:
    std::uint32_t take(std::size_t n) {
        const unsigned char* at = bytes(n);
        std::uint32_t value = 0;
        for (std::size_t i = 0; at && i < n; ++i) value |= std::uint32_t{at[i]} << (8 * i);
        return value;
    }

    const std::vector<unsigned char>& bytes_;
    std::uint64_t position_ = 0;
    bool ok_ = true;
};

// Little-endian values read in order from a stretch of the file, a block of
// bytes at a time.
class Stream {
public:
    Stream(const ReadAt& read, std::uint64_t offset, std::uint64_t end) : read_(read), next_(offset), end_(end) {}

    [[nodiscard]] bool ok() const { return ok_; }
    std::uint32_t value(std::size_t n) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < n; ++i) value |= std::uint32_t{byte()} << (8 * i);
        return value;
    }

private:
    static constexpr std::size_t BLOCK = 1 << 16;

    unsigned char byte() {
        if (at_ == buffer_.size()) {
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, end_ - next_));
            buffer_.resize(length);
            if (length == 0 || !read_(next_, length, buffer_.data())) {
                ok_ = false;
                buffer_.clear();
                return 0;
            }
            next_ += length;
            at_ = 0;
        }
        return buffer_[at_++];
    }

    const ReadAt& read_;
    std::uint64_t next_;
    std::uint64_t end_;
    std::vector<unsigned char> buffer_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

constexpr std::uint64_t binomial(std::uint64_t n, std::uint64_t k) {
    if (k > n) return 0;
    std::uint64_t result = 1;
    for (std::uint64_t i = 1; i <= k; ++i) result = result * (n - k + i) / i;
    return result;
}

// The order in which the generator counts the squares of the leading pawns:
// a pawn square's rank among the 48, highest on the a-file and rank 2.
constexpr std::array<std::uint8_t, 48> PAWN_TWIST{
    47, 35, 23, 11, 10, 22, 34, 46,  //
    45, 33, 21, 9,  8,  20, 32, 44,  //
    43, 31, 19, 7,  6,  18, 30, 42,  //
    41, 29, 17, 5,  4,  16, 28, 40,  //
    39, 27, 15, 3,  2,  14, 26, 38,  //
    37, 25, 13, 1,  0,  12, 24, 36,
};

// The placements of `pawns` leading pawns whose leading one stands on `file`
// (a to d).
std::uint64_t leading_pawn_placements(std::uint32_t pawns, std::uint32_t file) {
    std::uint64_t placements = 0;
    for (std::uint32_t rank = 0; rank < 6; ++rank) placements += binomial(PAWN_TWIST[rank * 8 + file], pawns - 1);
    return placements;
}

// The placements of the leading group of a table without pawns: three
// unique pieces (the two kings and one more) or the two kings alone.
constexpr std::uint64_t THREE_UNIQUE_PLACEMENTS = 31332;
constexpr std::uint64_t TWO_KINGS_PLACEMENTS = 462;

// One piece list: its order values and its piece codes.
struct PieceList {
    std::uint32_t order = 0;
    std::uint32_t order2 = 0x0F;  // the second pawn group's, when both sides have pawns
    std::array<std::uint8_t, MOST_PIECES> codes{};
};

// The number of positions a piece list indexes, as the library computes it,
// or none when the list cannot be the generator's (the orders out of range,
// pawns not where the leading groups stand).
std::optional<std::uint64_t> index_size(const PieceList& list, const Material& material, std::uint32_t file,
                                        bool pawns) {
    const std::uint32_t n = material.pieces;
    std::uint32_t i = 0;
    std::uint64_t size = 1;
    std::uint32_t slots = 1;  // the groups the orders count: the leading one(s) and each later one
    std::uint32_t squares = 64;
    if (!pawns) {
        std::uint32_t unique = 0;
        for (std::size_t code = 0; code < material.count.size(); ++code) unique += material.count[code] == 1;
        i = unique >= 3 ? 3 : 2;
        size = unique >= 3 ? THREE_UNIQUE_PLACEMENTS : TWO_KINGS_PLACEMENTS;
        squares -= i;
        // The leading group is placed as single pieces (the kings, when it
        // is two).
        for (std::uint32_t j = 0; j < i; ++j) {
            if (material.count[list.codes[j]] != 1 || (i == 2 && (list.codes[j] & 7) != KING)) return std::nullopt;
        }
    } else {
        // The leading pawns are those of the side with fewer, as long as it
        // has any.
        const bool black_leads = material.pawns(true) > 0 &&
                                 (material.pawns(false) == 0 || material.pawns(true) < material.pawns(false));
        const std::uint32_t lead = material.pawns(black_leads);
        const std::uint32_t other = material.pawns(!black_leads);
        const std::uint8_t lead_code = PAWN + (black_leads ? BLACK : 0);
        const std::uint8_t other_code = PAWN + (black_leads ? 0 : BLACK);
        for (; i < lead; ++i) {
            if (list.codes[i] != lead_code) return std::nullopt;
        }
        size = leading_pawn_placements(lead, file);
        if (other > 0) {
            for (; i < lead + other; ++i) {
                if (list.codes[i] != other_code) return std::nullopt;
            }
            size *= binomial(48 - lead, other);
            ++slots;
        } else if (list.order2 != 0x0F) {
            return std::nullopt;
        }
        squares -= i;
    }
    while (i < n) {
        std::uint32_t run = 1;
        while (i + run < n && list.codes[i + run] == list.codes[i]) ++run;
        size *= binomial(squares, run);
        squares -= run;
        i += run;
        ++slots;
    }
    if (list.order >= slots || (list.order2 != 0x0F && (list.order2 >= slots || list.order2 == list.order))) {
        return std::nullopt;
    }
    return size;
}

// What a sub-table's compression data says about the parts after it.
struct SubTable {
    bool single = false;          // one value for every position: no parts
    std::uint8_t flags = 0;       // a DTZ table's: 2 value maps, 16 wide maps
    std::uint32_t block_bits = 0; // log2 of a block's bytes
    std::uint32_t index_bits = 0; // log2 of the positions between two sparse index entries
    std::uint32_t blocks = 0;     // blocks of data
    std::uint32_t lengths = 0;    // block lengths stored (the blocks and some padding)
    std::uint64_t positions = 0;  // positions indexed
    std::uint64_t indices = 0;    // sparse index entries

    [[nodiscard]] std::uint64_t index_bytes() const { return 6 * indices; }
    [[nodiscard]] std::uint64_t length_bytes() const { return 2 * std::uint64_t{lengths}; }
    [[nodiscard]] std::uint64_t data_bytes() const { return std::uint64_t{blocks} << block_bits; }
};

// Values of a WDL table: loss, blessed loss, draw, cursed win, win.
constexpr std::uint32_t WDL_VALUES = 5;
// The longest code the library decodes, and the most values one symbol
// stands for (it keeps the count less one in a byte).
constexpr std::uint32_t LONGEST_CODE = 32;
constexpr std::uint32_t MOST_SYMBOL_VALUES = 256;
constexpr std::uint32_t LEAF = 0xFFF;

// Reads a sub-table's compression data; an error when it cannot be the
// generator's.
std::optional<std::string> read_sub_table(Cursor& at, bool wdl, std::uint64_t positions, SubTable& sub) {
    sub.flags = static_cast<std::uint8_t>(at.u8());
    sub.positions = positions;
    if (sub.flags & 0x80) {
        const std::uint32_t value = at.u8();
        sub.single = true;
        if (wdl && value >= WDL_VALUES) return "a value out of range";
        return at.ok() ? std::nullopt : std::optional<std::string>("its header runs past its end");
    }
    sub.block_bits = at.u8();
    sub.index_bits = at.u8();
    const std::uint32_t padding = at.u8();
    sub.blocks = at.u32();
    sub.lengths = sub.blocks + padding;
    const std::uint32_t longest = at.u8();
    const std::uint32_t shortest = at.u8();
    if (!at.ok()) return "its header runs past its end";
    if (sub.block_bits == 0 || sub.block_bits > 30 || sub.index_bits == 0 || sub.index_bits > 31 ||
        sub.blocks == 0 || shortest == 0 || shortest > longest || longest > LONGEST_CODE) {
        return "impossible compression settings";
    }
    const std::uint32_t lengths = longest - shortest + 1;
    std::array<std::uint32_t, LONGEST_CODE> first_symbol{};
    for (std::uint32_t i = 0; i < lengths; ++i) first_symbol[i] = at.u16();
    const std::uint32_t symbols = at.u16();
    const unsigned char* patterns = at.bytes(3 * std::size_t{symbols});
    if (symbols & 1) at.u8();
    if (!at.ok()) return "its header runs past its end";
    if (symbols == 0) return "no symbols";

    // The symbol tree: each symbol a value or a pair of symbols, with no
    // symbol inside itself and none standing for more values than the
    // library counts.
    std::vector<std::uint32_t> left(symbols), right(symbols), values(symbols, 0);
    for (std::uint32_t s = 0; s < symbols; ++s) {
        const unsigned char* p = patterns + 3 * std::size_t{s};
        left[s] = p[0] | (std::uint32_t{p[1]} & 0x0F) << 8;
        right[s] = (std::uint32_t{p[1]} >> 4) | std::uint32_t{p[2]} << 4;
        if (right[s] == LEAF) {
            if (wdl && left[s] >= WDL_VALUES) return "a value out of range";
        } else if (left[s] >= symbols || right[s] >= symbols) {
            return "a symbol out of range";
        }
    }
    // A depth-first walk: a symbol met again while its own values are still
    // being counted is inside itself.
    constexpr std::uint32_t IN_PROGRESS = ~std::uint32_t{0};
    std::vector<std::uint32_t> stack;
    for (std::uint32_t root = 0; root < symbols; ++root) {
        stack.push_back(root);
        while (!stack.empty()) {
            const std::uint32_t s = stack.back();
            if (values[s] != 0 && values[s] != IN_PROGRESS) {
                stack.pop_back();
            } else if (right[s] == LEAF) {
                values[s] = 1;
                stack.pop_back();
            } else if (values[s] == 0) {
                values[s] = IN_PROGRESS;
                for (const std::uint32_t child : {left[s], right[s]}) {
                    if (values[child] == IN_PROGRESS) return "a symbol inside itself";
                    if (values[child] == 0) stack.push_back(child);
                }
            } else {
                const std::uint32_t a = values[left[s]], b = values[right[s]];
                if (a == IN_PROGRESS || b == IN_PROGRESS || a == 0 || b == 0) return "a symbol inside itself";
                values[s] = a + b;
                if (values[s] > MOST_SYMBOL_VALUES) return "a symbol standing for too many values";
                stack.pop_back();
            }
        }
    }

    // The canonical code, as the library builds it: the first code of each
    // length, aligned to the top of 64 bits. A code of length L (the first
    // length whose first code it reaches) stands for symbol first_symbol +
    // its distance from that first code; each must be a symbol.
    std::array<std::uint64_t, LONGEST_CODE> base{};
    base[lengths - 1] = 0;
    for (std::uint32_t i = lengths - 1; i-- > 0;) {
        base[i] = (base[i + 1] + first_symbol[i] - first_symbol[i + 1]) / 2;
    }
    for (std::uint32_t i = 0; i < lengths; ++i) base[i] <<= 64 - (shortest + i);
    unsigned __int128 above = static_cast<unsigned __int128>(1) << 64;  // the codes a shorter length takes
    for (std::uint32_t i = 0; i < lengths; ++i) {
        if (above > base[i]) {
            const auto last = static_cast<std::uint64_t>((above - 1 - base[i]) >> (64 - (shortest + i)));
            if (std::uint64_t{first_symbol[i]} + last >= symbols) return "a code for no symbol";
            above = base[i];
        }
    }

    sub.indices = (positions + (std::uint64_t{1} << sub.index_bits) - 1) >> sub.index_bits;
    return std::nullopt;
}

// Whether every sparse index entry of a sub-table leads, for each position it
// covers, into the blocks: the library starts at the entry's block and
// offset and walks the block lengths to the position. The entries come in
// the order of their blocks.
std::optional<std::string> check_sparse_index(const ReadAt& read, const SubTable& sub, std::uint64_t index_at,
                                              std::uint64_t lengths_at) {
    std::uint64_t total = 0;  // values in all the blocks
    {
        Stream lengths(read, lengths_at, lengths_at + 2 * std::uint64_t{sub.blocks});
        for (std::uint32_t b = 0; b < sub.blocks; ++b) total += lengths.value(2) + 1;
        if (!lengths.ok()) return "its block lengths cannot be read";
    }
    if (total < sub.positions) return "fewer values than positions";
    Stream index(read, index_at, index_at + sub.index_bytes());
    Stream lengths(read, lengths_at, lengths_at + sub.length_bytes());
    const std::uint64_t span = std::uint64_t{1} << sub.index_bits;
    const std::uint64_t half = span / 2;
    std::uint32_t block = 0;     // the block the walk over the lengths has reached
    std::uint64_t before = 0;    // the values in the blocks before it
    for (std::uint64_t i = 0; i < sub.indices; ++i) {
        const std::uint32_t entry_block = index.value(4);
        const std::uint32_t offset = index.value(2);
        if (!index.ok()) return "its index cannot be read";
        // An entry may name one of the padding blocks after the last and
        // walk back from there.
        if (entry_block >= sub.lengths || entry_block < block) return "an index entry out of order";
        for (; block < entry_block; ++block) before += lengths.value(2) + 1;
        const std::uint64_t start = before + offset;  // the position the entry's middle stands at
        const std::uint64_t covered = std::min(span, sub.positions - i * span);
        if (start < half || start - half + covered > total) return "an index entry outside the blocks";
    }
    return lengths.ok() ? std::nullopt : std::optional<std::string>("its block lengths cannot be read");
}

// The header bytes read at once: more than the compression data of any table.
constexpr std::uint64_t HEADER_BYTES = std::uint64_t{1} << 20;

}  // namespace

std::optional<std::string> check_table_header(std::string_view stem, TableKind kind, std::uint64_t data_size,
                                              const ReadAt& read) {
    const std::string name(stem);
    const auto named = material_of_name(stem);
    if (!named || named->pieces > MOST_PIECES) return "is not named as a table is";
    std::vector<unsigned char> header(static_cast<std::size_t>(std::min(data_size, HEADER_BYTES)));
    if (!read(0, header.size(), header.data())) return "cannot be read to the end";
    const auto damaged = [](const std::string& what) { return "is damaged: " + what; };
    const auto not_named = [&] { return "does not hold the " + name + " table: its header describes another"; };

    Cursor at(header);
    at.bytes(4);  // the magic bytes, checked before
    const std::uint32_t flags = at.u8();
    const bool wdl = kind == TableKind::Wdl;
    const bool pawns = named->pawns(false) + named->pawns(true) > 0;
    const bool split = !named->symmetric();
    if (!at.ok()) return damaged("its header runs past its end");
    if ((flags >> 4) != 0 && (flags >> 4) != named->pieces) {
        return "holds a table of " + std::to_string(flags >> 4) + " pieces, not the " + name + " table";
    }

    // The piece lists: one, or one per file of the leading pawn; each side to
    // move of a WDL table has its own.
    const std::uint32_t files = pawns ? 4 : 1;
    const std::uint32_t sides = wdl && split ? 2 : 1;
    const std::uint32_t order_bytes = named->pawns(false) > 0 && named->pawns(true) > 0 ? 2 : 1;
    std::array<std::array<PieceList, 2>, 4> lists{};
    for (std::uint32_t f = 0; f < files; ++f) {
        const unsigned char* bytes = at.bytes(order_bytes + named->pieces);
        if (!bytes) return damaged("its header runs past its end");
        for (std::uint32_t side = 0; side < sides; ++side) {
            const unsigned shift = 4 * side;
            PieceList& list = lists[f][side];
            list.order = (bytes[0] >> shift) & 0x0F;
            if (order_bytes == 2) list.order2 = (bytes[1] >> shift) & 0x0F;
            for (std::uint32_t i = 0; i < named->pieces; ++i) {
                list.codes[i] = static_cast<std::uint8_t>((bytes[order_bytes + i] >> shift) & 0x0F);
            }
            const auto found = material_of_codes(list.codes, named->pieces);
            if (!found) return not_named();
            if (*found != *named) {
                // Read as laid out for the name, the list is the file's own
                // only when the file has that many pieces and pawns on the
                // same sides: only then does it name the table held.
                const bool same_layout = (flags >> 4) == named->pieces &&
                                         (found->pawns(false) > 0) == (named->pawns(false) > 0) &&
                                         (found->pawns(true) > 0) == (named->pawns(true) > 0);
                if (!same_layout) return not_named();
                return "holds the " + name_of(*found) + " table, not " + name;
            }
        }
    }
    // The byte that evens the lists' length is 0: in a file of one piece
    // more it would be a piece.
    if ((at.position() & 1) && at.u8() != 0) return not_named();
    if (bool(flags & 2) != pawns || bool(flags & 1) != split) return not_named();

    // The compression data of each sub-table, file by file and side by side.
    std::vector<SubTable> subs;
    for (std::uint32_t f = 0; f < files; ++f) {
        for (std::uint32_t side = 0; side < sides; ++side) {
            const auto positions = index_size(lists[f][side], *named, f, pawns);
            if (!positions) return not_named();
            SubTable sub;
            if (const auto error = read_sub_table(at, wdl, *positions, sub)) return damaged("its header has " + *error);
            subs.push_back(sub);
        }
    }
    // A DTZ table's maps from stored values to distances, four per file.
    if (!wdl) {
        for (const SubTable& sub : subs) {
            if (!(sub.flags & 2)) continue;
            const bool wide = sub.flags & 16;
            if (wide) at.align2();
            for (int map = 0; map < 4; ++map) {
                const std::uint32_t entries = wide ? at.u16() : at.u8();
                at.bytes(std::size_t{entries} * (wide ? 2 : 1));
            }
        }
        at.align2();
    }
    if (!at.ok()) return damaged("its header runs past its end");

    // The parts in their order: the sparse indexes, the block lengths, the
    // blocks (each sub-table's aligned to 64 bytes). Together they fill the
    // file up to its last 64 bytes boundary.
    std::uint64_t end = at.position();
    std::vector<std::uint64_t> index_at, lengths_at;
    for (const SubTable& sub : subs) {
        index_at.push_back(end);
        end += sub.index_bytes();
    }
    for (const SubTable& sub : subs) {
        lengths_at.push_back(end);
        end += sub.length_bytes();
    }
    for (const SubTable& sub : subs) {
        end = (end + 63) & ~std::uint64_t{63};
        end += sub.data_bytes();
    }
    end = (end + 63) & ~std::uint64_t{63};
    if (end != data_size) {
        return damaged("its header describes " + std::to_string(end) + " bytes of table, not the file's " +
                       std::to_string(data_size));
    }
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (subs[i].single) continue;
        if (const auto error = check_sparse_index(read, subs[i], index_at[i], lengths_at[i])) return damaged(*error);
    }
    return std::nullopt;
}

}  // namespace quillmere_engine::tablebase
