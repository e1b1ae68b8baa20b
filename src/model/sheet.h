#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/simple_data_provider.h"
#include "model/value.h"

namespace MERAK::Common::Model {

// Typed reads of the loaded sheets. Every accessor reads the app's store (Globals::Instance()) at the
// moment of the call; nothing is cached. Main thread only: a read creates missing keys. Code on
// another thread (the background phrase scorer) reads sheet cells with Globals::Peek instead.
class Sheet {
public:
    // The root keys of the nine sheets, in their loading order.
    static constexpr std::string_view configs = "sheet.configs";
    static constexpr std::string_view strings = "sheet.strings";
    static constexpr std::string_view lessons = "sheet.lessons";
    static constexpr std::string_view common_words = "sheet.common_words";
    static constexpr std::string_view tags = "sheet.tags";
    static constexpr std::string_view accents = "sheet.accents";
    static constexpr std::string_view intros = "sheet.intros";
    static constexpr std::string_view replacements = "sheet.replacements";
    static constexpr std::string_view dialects = "sheet.dialects";

    // A data provider whose "this." keys resolve to the configs sheet.
    static std::shared_ptr<SimpleDataProvider> Configs();

    struct Lessons {
        static std::shared_ptr<SimpleDataProvider> Get(std::string_view id);
        static bool Exists(std::string_view id);
        static std::string Text(std::string_view id);
        static TextList Tags(std::string_view id);
        static bool Locked(std::string_view id);
    };

    struct Accents {
        static TextList Intended(std::string_view id);
        static TextList Mistakes(std::string_view id);
        static TextList Practice(std::string_view id);
        static TextList Dialects(std::string_view id);
        // The dialects column again: the first languages whose speakers show the accent.
        static TextList NativeLanguage(std::string_view id);
        static float Probability(std::string_view id);
        static float Decay(std::string_view id);
        static TextTable Words(std::string_view id);
    };

    struct CommonWords {
        static std::string Get(std::string_view id);
    };

    struct Dialects {
        static std::string SystemLanguage(std::string_view id);
        static std::string TranslationLanguage(std::string_view id);
        static std::string IntroVideo(std::string_view id);
    };

    // The intro row of a language: its own row when the intros sheet lists the language, otherwise
    // the row "default". Lessons() and Id() are the keys of that row's lessons and id cells.
    class IntroSelector {
    public:
        explicit IntroSelector(std::string root) : root_(std::move(root)) {}
        const std::string& Root() const { return root_; }
        std::string Lessons() const { return root_ + ".lessons"; }
        std::string Id() const { return root_ + ".id"; }

    private:
        std::string root_;
    };

    struct Intros {
        static IntroSelector Get(std::string_view language);
    };
};

} // namespace MERAK::Common::Model
