/*
 * Binds four command-line options directly to the fields of the caller's adaptation settings:
 * parsing writes into that object, so it must outlive the parse, and an option left out keeps the
 * value its field already had.
 */
#include "cli/adaptation_options.h"

#include <map>
#include <string>

namespace tavimo::cli {

void AddAdaptationOptions(CLI::App& command, server::SpeakerAdaptation& adaptation) {
    using Transform = server::SpeakerAdaptation::Transform;
    // CheckedTransformer swaps the typed name for its enum value before storing it and rejects a
    // name outside this map; "Bias" and "bias" are equal here.
    const std::map<std::string, Transform> transforms = {
        {"none", Transform::kNone}, {"bias", Transform::kBias}, {"scale", Transform::kScaleAndBias}};
    command
        .add_option("--adaptation", adaptation.transform,
                    "per-recording transform of the features: none, bias or scale (and bias)")
        ->transform(CLI::CheckedTransformer(transforms, CLI::ignore_case));
    command.add_option("--adaptation-relevance", adaptation.relevance,
                       "frames of speech at which the transform's estimate weighs as much as none");
    command.add_option("--adaptation-least-frames", adaptation.least_frames,
                       "fewer frames of speech than this in the first hearing: no adaptation");
    command.add_option("--adaptation-stride", adaptation.stride,
                       "the adaptation's first hearing scores every this many frames");
}

} // namespace tavimo::cli
