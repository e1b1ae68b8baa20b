#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// The value classes of the experiment package.
namespace Plonket::Model {

struct BaseVO {
    std::string id;
};

struct experimentsVO : BaseVO {
    bool canUpdate = false;
    std::string deployedDate;
};

struct variantsVO : BaseVO {
    std::string value;
    int weight = 0;
};

struct ABTestVO : experimentsVO {
    std::string defaultSegment;
    std::vector<variantsVO> variants;
};

struct PatchVO {
    std::string table;
    std::string row;
    std::string column;
    std::string value;
};

// The experiments file as read: the experiments and variants by key ("experiments." + id,
// "variants." + experiment id + "." + variant id), each experiment's variant ids in file order, and
// the experiments numbered from 1 in file order.
struct ExperimentModel {
    std::map<std::string, experimentsVO> experiments;
    std::map<std::string, variantsVO> variants;
    std::vector<std::pair<std::string, std::vector<std::string>>> idString;
    std::map<int, std::string> experimentById;

    // The experiment with its variants in list order; variant ids without a variant row are skipped.
    ABTestVO Test(const std::string& experimentId) const;
};

} // namespace Plonket::Model
