/*
 * Starts the app without a window, lets the background scorer settle and prints the phrases it
 * ranks highest, as text or JSON. RunNext drives the order: start, settle, one frame, then Offers
 * collects everything into plain structs, and Print formats them. When the ranking is empty, a
 * single phrase from Brain::Next stands in, and an offer without score terms is shown as random.
 */
#include "cli/next_command.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/app_options.h"
#include "content/brain.h"
#include "content/cached_lessons.h"
#include "content/history.h"
#include "model/globals.h"

namespace tavimo::cli {
namespace {

using nlohmann::ordered_json;
namespace content = MERAK::LQ::Content;

struct NextArgs {
    int count = 5;
    bool json = false;
};

// The opening of a large history and its first pass take well under this.
constexpr double kSettleSeconds = 60.0;

struct Offer {
    std::string id;
    std::string text;
    float score = 0;
    std::optional<content::ScoreTerms> terms; // none: a random phrase, the scorer had nothing
    int lastUsedCount = 0;
    int timesUsed = 0;
};

// Floats printed through a double would show float noise.
double Number(float value) {
    // Six significant digits hide the float's error: 0.1f widens to 0.100000001490116, is printed
    // as "0.1" and is read back as 0.1.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

std::vector<Offer> Offers(int count) {
    std::vector<Offer> offers;
    for (const auto& lesson : content::CachedLessons::MainLessons()) {
        if (static_cast<int>(offers.size()) >= count) break;
        Offer offer{lesson.id, "", lesson.score, std::nullopt, 0, 0};
        // The row number and the values read with it are taken in one callback under the lock, so
        // that they belong to the same state of the history. Without a history or a row the offer
        // keeps empty terms and zero counts.
        content::Brain::WithMainLock([&offer] {
            content::HistoryData* data = content::History::Data();
            const int64_t row = data ? data->RowOf(offer.id) : -1;
            if (row < 0) return;
            offer.terms = content::History::Terms(row);
            offer.lastUsedCount = data->GetLastUsedCount(row);
            offer.timesUsed = data->GetTimesUsed(row);
        });
        offers.push_back(std::move(offer));
    }
    // Brain::Next may have nothing either; the list then stays empty and RunNext exits with 1.
    if (offers.empty()) {
        if (std::optional<std::string> id = content::Brain::Next())
            offers.push_back({*id, "", 0, std::nullopt, 0, 0});
    }
    // Texts are filled in last, so ranked and random offers both get one. An id "a1" reads the key
    // "sheet.lessons.a1.text".
    auto& globals = MERAK::Common::Model::Globals::Instance();
    for (Offer& offer : offers)
        offer.text = globals.Get<std::string>("sheet.lessons." + offer.id + ".text");
    return offers;
}

ordered_json TermsJson(const content::ScoreTerms& terms) {
    return {{"rarity", Number(terms.rarity)},     {"length", Number(terms.length)},
            {"industry", Number(terms.industry)}, {"level", Number(terms.level)},
            {"coverage", Number(terms.coverage)}, {"language", Number(terms.language)},
            {"weak", Number(terms.weak)},         {"scored", terms.scored}};
}

// A JSON entry has either score, terms and usage counts or "random": true, so a reader can tell
// the two kinds apart by that key.
void Print(const std::vector<Offer>& offers, bool json) {
    if (json) {
        ordered_json list = ordered_json::array();
        for (const Offer& offer : offers) {
            ordered_json entry{{"id", offer.id}, {"text", offer.text}};
            if (offer.terms) {
                entry["score"] = Number(offer.score);
                entry["terms"] = TermsJson(*offer.terms);
                entry["lastUsedCount"] = offer.lastUsedCount;
                entry["timesUsed"] = offer.timesUsed;
            } else {
                entry["random"] = true;
            }
            list.push_back(std::move(entry));
        }
        // "count" is Brain::Count(), not the length of "phrases", which --count limits.
        std::cout << ordered_json{{"count", content::Brain::Count()}, {"phrases", list}}.dump(2) << "\n";
        return;
    }
    for (const Offer& offer : offers) {
        std::cout << offer.id << "  " << offer.text << "\n";
        if (!offer.terms) {
            std::cout << "    chosen at random: the scorer has ranked nothing yet\n";
            continue;
        }
        const content::ScoreTerms& t = *offer.terms;
        std::printf("    score %.2f = recency %.2f + length %.2f + industry %g + level %g + coverage %g + "
                    "language %g + weak %g\n",
                    offer.score, t.rarity, t.length, t.industry, t.level, t.coverage, t.language, t.weak);
        std::cout << std::flush;
    }
}

int RunNext(const CommonOptions& common, const NextArgs& args) {
    MERAK::LQ::AppOptions options = MakeAppOptions(common);
    // Nothing here plays or records in real time, so frames need not wait for the clock.
    options.pacedFrames = false;
    MERAK::LQ::HeadlessApp app(options);
    if (!app.Start()) {
        std::cerr << "next: start-up failed (see the errors above)\n";
        return 1;
    }
    // A pass that is not finished is only a warning: the offers then come from what the cache
    // holds so far.
    if (!content::Brain::Settle(kSettleSeconds)) std::cerr << "next: the scorer has not finished its pass\n";
    app.RunFrames(1); // its messages reach the log and the store
    const std::vector<Offer> offers = Offers(args.count);
    int status = 0;
    if (offers.empty()) {
        std::cerr << "next: the content has no phrase to offer\n";
        status = 1;
    } else {
        Print(offers, args.json);
    }
    // Reached with and without offers, so a run that finds nothing shuts the app down the same
    // way.
    app.Quit();
    return status;
}

} // namespace

void AddNextCommand(CLI::App& app, const CommonOptions& common, int& exit_code) {
    auto args = std::make_shared<NextArgs>();
    CLI::App* next = app.add_subcommand("next", "the phrases the scorer would offer now, and why");
    next->add_option("--count", args->count, "how many (the cache keeps the best 20)")
        ->check(CLI::Range(1, 20));
    next->add_flag("--json", args->json, "print JSON");
    // Runs during parsing, after this function has returned: the shared pointer keeps the
    // arguments alive, while common and exit_code are references that must outlive the parse.
    next->callback([&common, &exit_code, args] {
        try {
            exit_code = RunNext(common, *args);
        } catch (const std::exception& failure) {
            std::cerr << "next: " << failure.what() << "\n";
            exit_code = 1;
        }
    });
}

} // namespace tavimo::cli
