#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/global_string_data_provider.h"

namespace MERAK::Common::Model {

// Expands the blocks "#[" ... "]#" written inside a text (a button's command line, for example),
// innermost first, each by the result of one handler:
//   - content with "==": "True" when it splits at every "==" into two or more equal pieces (blanks
//     count), else "False";
//   - content with a "?" before its first ":": a condition "cond$?$if true$:$if false", cond being
//     "True" or "False" in any case;
//   - anything else: the key of a variable, replaced by its text (through the provider when given).
// A result that holds blocks is expanded in turn; after 1000 replacements the text is returned as it
// stands. Unbalanced markers, a condition that is not a bool word and a condition without its
// separators fail with a ModelError. Main thread only.
class Expressions {
public:
    static constexpr std::string_view start = "#[";
    static constexpr std::string_view end = "]#";
    static constexpr int MAX_REPLACEMENTS = 1000;

    class IExpressionHandler {
    public:
        virtual ~IExpressionHandler() = default;
        virtual std::string Evaluate(std::string_view content, IGlobalStringDataProvider* provider) = 0;
    };

    class VariableHandler final : public IExpressionHandler {
    public:
        explicit VariableHandler(std::vector<std::string>& keys) : keys_(keys) {}
        std::string Evaluate(std::string_view content, IGlobalStringDataProvider* provider) override;

    private:
        std::vector<std::string>& keys_;
    };

    class EqualHandler final : public IExpressionHandler {
    public:
        std::string Evaluate(std::string_view content, IGlobalStringDataProvider* provider) override;
    };

    class TernaryHandler final : public IExpressionHandler {
    public:
        std::string Evaluate(std::string_view content, IGlobalStringDataProvider* provider) override;
    };

    class ChooserHandler final : public IExpressionHandler {
    public:
        explicit ChooserHandler(std::vector<std::string>& keys) : variable_(keys) {}
        std::string Evaluate(std::string_view content, IGlobalStringDataProvider* provider) override;

    private:
        EqualHandler equal_;
        TernaryHandler ternary_;
        VariableHandler variable_;
    };

    static Expressions& Instance();
    Expressions() : handler_(currentKeys_) {}
    Expressions(const Expressions&) = delete;
    Expressions& operator=(const Expressions&) = delete;

    // The expanded text. Without a provider, variables are read from Globals directly.
    std::string Evaluate(std::string_view expression, IGlobalStringDataProvider* provider = nullptr);

    // Evaluates and returns the keys that variable blocks read.
    std::vector<std::string> Keys(std::string_view expression, IGlobalStringDataProvider* provider = nullptr);

    // The keys read by variable blocks during the latest Evaluate.
    const std::vector<std::string>& currentKeys() const { return currentKeys_; }

private:
    std::vector<std::string> currentKeys_;
    ChooserHandler handler_;
};

} // namespace MERAK::Common::Model
