/*
 * Loads a score calibration and a frame classifier from text resources, keeps them for the life of
 * the process and shares them with the settings of each successful call. One lock covers the
 * check, the loading and the hand-over, so threads that arrive together parse the texts once. On
 * failure the settings keep what they held.
 */
#include "server/shipped_judgement.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/resources.h"

namespace tavimo::server {

bool UseShippedJudgement(ScoringSettings& settings) {
    // Kept once both read; a server made before the resources have a root tries again the next time.
    static std::mutex lock;
    static std::shared_ptr<const ScoreCalibration> calibration;
    static std::shared_ptr<const FrameEnsemble> classifier;
    std::lock_guard<std::mutex> hold(lock);
    if (!calibration) {
        const auto& resources = engine::Resources::Instance();
        const auto calibration_text = resources.LoadText("server/score_calibration");
        const auto classifier_text = resources.LoadText("server/frame_classifier");
        if (!calibration_text || !classifier_text) {
            engine::LogError(std::string("VOICE SERVER: no ") +
                             (calibration_text ? "frame classifier" : "score calibration") +
                             " among the assets; phones are judged by the settings alone");
            return false;
        }
        try {
            // Both texts are parsed into locals first. If either throws, both statics stay empty,
            // which matters because the check above looks at the calibration alone and takes the
            // classifier to be there with it.
            auto read_classifier =
                std::make_shared<const FrameEnsemble>(FrameEnsemble::Parse(*classifier_text));
            auto read_calibration =
                std::make_shared<const ScoreCalibration>(ScoreCalibration::Parse(*calibration_text));
            calibration = std::move(read_calibration);
            classifier = std::move(read_classifier);
        } catch (const std::runtime_error& error) {
            engine::LogError(std::string("VOICE SERVER: ") + error.what() +
                             "; phones are judged by the settings alone");
            return false;
        }
    }
    settings.calibration = calibration;
    settings.frames = classifier;
    return true;
}

} // namespace tavimo::server
