#include "server/acoustic_model.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/safe_file.h"
#include "server/sphinx_binary.h"

namespace tavimo::server {
namespace {

constexpr std::size_t kMaxDefinitionBytes = 64u * 1024u * 1024u;
constexpr int kStates = 3;
// Word positions of the definition's context tree, in its order, which is also the order of preference:
// inside, beginning, end, single.
constexpr int kWordPositions = 4;

[[noreturn]] void Fault(const std::string& what) {
    throw std::runtime_error("acoustic model definition: " + what);
}

struct TreeNode {
    std::int16_t context;
    std::int16_t children;
    std::int32_t down; // first child, or the model phone at the leaves
};

} // namespace

AcousticModel AcousticModel::Parse(std::string_view bytes) {
    ModelFileReader in(bytes, 0, "acoustic model definition");
    if (in.Take(4, "the signature") != "BMDF") Fault("not a binary model definition");
    const auto version = in.Next<std::int32_t>("the version");
    if (version != 1) Fault("unknown version " + std::to_string(version));
    const auto description = in.Next<std::int32_t>("the format description");
    in.CheckRoom(description, 1, "description bytes");
    in.Take(static_cast<std::size_t>(description), "the format description");
    std::array<std::int32_t, 10> counts{};
    for (auto& count : counts)
        count = in.Next<std::int32_t>("the counts");
    // In the file's order: base phones, phones, emitting states, base senones, senones, transition
    // matrices, senone sequences, context length, tree nodes, silence. Scoring needs only these.
    const std::int32_t ciphones = counts[0], phones = counts[1], states = counts[2], senones = counts[4],
                       matrices = counts[5], sequences = counts[6], tree_nodes = counts[8];
    if (states != kStates) Fault("phones must have three emitting states");
    if (ciphones <= 0 || ciphones > 255) Fault("bad number of base phones");
    if (phones < ciphones || senones <= 0 || matrices <= 0 || sequences <= 0 || tree_nodes < kWordPositions)
        Fault("inconsistent counts");

    AcousticModel model;
    model.senone_count_ = senones;
    model.matrix_count_ = matrices;
    for (int i = 0; i < ciphones; ++i) {
        model.names_.push_back(in.CString("the phone names"));
        if (model.names_.back().empty()) Fault("a phone has no name");
    }
    in.AlignTo(4);
    in.CheckRoom(tree_nodes, sizeof(TreeNode), "context tree nodes");
    std::vector<TreeNode> tree(static_cast<std::size_t>(tree_nodes));
    for (TreeNode& node : tree) {
        node.context = in.Next<std::int16_t>("the context tree");
        node.children = in.Next<std::int16_t>("the context tree");
        node.down = in.Next<std::int32_t>("the context tree");
    }
    in.CheckRoom(phones, 12, "phones");
    std::vector<std::int32_t> sequence_of(static_cast<std::size_t>(phones));
    std::vector<std::uint8_t> base_of;
    for (std::size_t p = 0; p < sequence_of.size(); ++p) {
        std::int32_t& sequence = sequence_of[p];
        sequence = in.Next<std::int32_t>("the phones");
        const auto matrix = in.Next<std::int32_t>("the phones");
        // Attributes: a base phone's filler flag, or a context phone's word position, base and neighbours.
        const std::string_view attributes = in.Take(4, "the phones");
        const auto base = p < static_cast<std::size_t>(ciphones) ? static_cast<std::uint8_t>(p)
                                                                 : static_cast<std::uint8_t>(attributes[1]);
        if (base >= ciphones) Fault("a phone names a missing base phone");
        base_of.push_back(base);
        if (sequence < 0 || sequence >= sequences) Fault("a phone names a missing senone sequence");
        if (matrix < 0 || matrix >= matrices) Fault("a phone names a missing transition matrix");
        if (p < static_cast<std::size_t>(ciphones)) model.ci_matrix_.push_back(matrix);
    }
    const auto sequence_values = in.Next<std::int32_t>("the senone sequences");
    if (sequence_values != std::int64_t{sequences} * kStates) Fault("senone sequences of the wrong size");
    in.CheckRoom(sequence_values, 2, "senone sequence values");
    std::vector<Senones> table(static_cast<std::size_t>(sequences));
    for (Senones& sequence : table) {
        for (int& senone : sequence) {
            senone = in.Next<std::int16_t>("the senone sequences");
            if (senone < 0 || senone >= senones) Fault("a senone sequence names a missing senone");
        }
    }
    for (const auto sequence : sequence_of)
        model.sequences_.push_back(table[static_cast<std::size_t>(sequence)]);
    // A tied-mixture model scores each senone with the codebook of the base phone whose models use
    // it first, as the decoder does.
    model.senone_base_.assign(static_cast<std::size_t>(senones), -1);
    for (std::size_t p = 0; p < model.sequences_.size(); ++p) {
        for (const int senone : model.sequences_[p]) {
            std::int16_t& base = model.senone_base_[static_cast<std::size_t>(senone)];
            if (base < 0) base = base_of[p];
        }
    }
    if (std::find(model.senone_base_.begin(), model.senone_base_.end(), -1) != model.senone_base_.end())
        Fault("a senone belongs to no phone");
    for (int i = 0; i < ciphones; ++i)
        model.ci_.push_back(model.sequences_[static_cast<std::size_t>(i)]);

    // The tree: word position -> base phone -> left context -> right context -> model phone. Walked
    // once into a flat table for the preferred position of each triple.
    const std::size_t n = static_cast<std::size_t>(ciphones);
    model.in_context_.assign(n * n * n, -1);
    // Each node hangs below one parent, so the walk stays as long as the tree; nodes shared by
    // several parents would let a few kilobytes describe billions of paths.
    std::vector<bool> reached(static_cast<std::size_t>(tree_nodes), false);
    std::fill_n(reached.begin(), kWordPositions, true);
    auto children = [&](const TreeNode& node) {
        if (node.children == 0) return std::pair<int, int>(0, 0); // a context with no models below it
        if (node.children < 0 || node.down < 0 || std::int64_t{node.down} + node.children > tree_nodes)
            Fault("a context tree node points outside the tree");
        for (int child = node.down; child < node.down + node.children; ++child) {
            if (reached[static_cast<std::size_t>(child)]) Fault("a context tree node has two parents");
            reached[static_cast<std::size_t>(child)] = true;
        }
        return std::pair<int, int>(node.down, node.down + node.children);
    };
    auto context = [&](const TreeNode& node) {
        if (node.context < 0 || node.context >= ciphones) Fault("a context tree node names a missing phone");
        return static_cast<std::size_t>(node.context);
    };
    for (int position = 0; position < kWordPositions; ++position) {
        const auto [base_first, base_end] = children(tree[static_cast<std::size_t>(position)]);
        for (int b = base_first; b < base_end; ++b) {
            const std::size_t base = context(tree[static_cast<std::size_t>(b)]);
            const auto [left_first, left_end] = children(tree[static_cast<std::size_t>(b)]);
            for (int l = left_first; l < left_end; ++l) {
                const std::size_t left = context(tree[static_cast<std::size_t>(l)]);
                const auto [right_first, right_end] = children(tree[static_cast<std::size_t>(l)]);
                for (int r = right_first; r < right_end; ++r) {
                    const TreeNode& leaf = tree[static_cast<std::size_t>(r)];
                    const std::size_t key = (base * n + left) * n + context(leaf);
                    if (leaf.down < 0 || leaf.down >= phones) Fault("a context names a missing phone model");
                    // Positions are walked in the order of preference: the first model found stays.
                    if (model.in_context_[key] < 0) model.in_context_[key] = leaf.down;
                }
            }
        }
    }
    return model;
}

AcousticModel AcousticModel::Load(const std::filesystem::path& definition) {
    std::string error;
    const auto bytes = engine::ReadWholeFile(definition, kMaxDefinitionBytes, &error);
    if (!bytes) throw std::runtime_error(definition.string() + ": " + error);
    return Parse(*bytes);
}

int AcousticModel::PhoneId(std::string_view name) const {
    const auto found = std::find(names_.begin(), names_.end(), name);
    return found == names_.end() ? -1 : static_cast<int>(found - names_.begin());
}

const AcousticModel::Senones& AcousticModel::InContext(int base, int left, int right) const {
    const std::size_t n = names_.size();
    auto valid = [n](int phone) { return phone >= 0 && static_cast<std::size_t>(phone) < n; };
    if (!valid(base) || !valid(left) || !valid(right)) throw std::out_of_range("no such phone of the model");
    const std::size_t key = (static_cast<std::size_t>(base) * n + static_cast<std::size_t>(left)) * n +
                            static_cast<std::size_t>(right);
    const std::int32_t phone = in_context_.at(key);
    return phone < 0 ? CiSenones(base) : sequences_[static_cast<std::size_t>(phone)];
}

} // namespace tavimo::server
