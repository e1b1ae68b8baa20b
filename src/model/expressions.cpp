/*
 * Expands a text by repeated substitution: each pass cuts out the innermost block, hands its
 * content to the chooser and splices the result back in. The chooser picks comparison, condition
 * or variable lookup purely from the characters it finds. Variable lookups append to currentKeys_
 * through a reference held by the handler, so the list belongs to the latest evaluation and has to
 * be read before the next one.
 */
#include "model/expressions.h"

#include "model/globals.h"
#include "model/model_error.h"
#include "model/text_parsing.h"

namespace MERAK::Common::Model {

Expressions& Expressions::Instance() {
    static Expressions instance;
    return instance;
}

std::string Expressions::Evaluate(std::string_view expression, IGlobalStringDataProvider* provider) {
    currentKeys_.clear();
    const auto mismatch = [&] {
        return ModelError("Missmatched indicatores " + std::string(start) + " " + std::string(end) +
                          " in expression: " + std::string(expression));
    };
    std::string text(expression);
    // With variable a holding 1, "#[#[a]#==1]#" first has its inner block replaced, giving
    // "#[1==1]#", and the next pass gives "True".
    for (int replacements = 0; replacements < MAX_REPLACEMENTS; ++replacements) {
        const std::size_t close = text.find(end);
        if (close == std::string::npos) {
            if (text.find(start) == std::string::npos) return text;
            throw mismatch();
        }
        // The last opening that begins before the first closing: the innermost block.
        const std::size_t open = close == 0 ? std::string::npos : text.rfind(start, close - 1);
        // A closing marker at position 0 counts as unopened; there close - 1 would wrap round and
        // make rfind search the whole text.
        if (open == std::string::npos) throw mismatch();
        const std::size_t contentStart = open + start.size();
        std::string result =
            handler_.Evaluate(std::string_view(text).substr(contentStart, close - contentStart), provider);
        text.replace(open, close + end.size() - open, result);
    }
    return text;
}

// Inner blocks are expanded before the condition around them is decided, so the keys of both
// branches are read and listed.
std::vector<std::string> Expressions::Keys(std::string_view expression, IGlobalStringDataProvider* provider) {
    Evaluate(expression, provider);
    return currentKeys_;
}

std::string Expressions::ChooserHandler::Evaluate(std::string_view content,
                                                  IGlobalStringDataProvider* provider) {
    // This test comes first, so "True$?$a==b$:$c" is a comparison and yields "False".
    if (content.find("==") != std::string_view::npos) return equal_.Evaluate(content, provider);
    const std::size_t question = content.find('?');
    const std::size_t colon = content.find(':');
    // Plain "?" and ":" are enough to select the condition handler, so a key like "a?b:c" fails
    // there instead of being looked up.
    if (question != std::string_view::npos && colon != std::string_view::npos && question < colon) {
        return ternary_.Evaluate(content, provider);
    }
    return variable_.Evaluate(content, provider);
}

std::string Expressions::EqualHandler::Evaluate(std::string_view content, IGlobalStringDataProvider*) {
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t at = content.find("==", from);
        pieces.push_back(
            content.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 2;
    }
    // "a==b==b" splits into three pieces and fails on the first pair, while "==" alone gives two
    // empty pieces and is "True".
    bool equal = pieces.size() >= 2;
    for (std::size_t i = 1; equal && i < pieces.size(); ++i)
        equal = pieces[i] == pieces[i - 1];
    return equal ? "True" : "False";
}

std::string Expressions::TernaryHandler::Evaluate(std::string_view content, IGlobalStringDataProvider*) {
    const std::size_t question = content.find("$?$");
    const std::size_t colon =
        question == std::string_view::npos ? question : content.find("$:$", question + 3);
    if (colon == std::string_view::npos) {
        throw ModelError("A condition needs the separators $?$ and $:$: " + std::string(content));
    }
    const std::string_view condition = text_parsing::TrimBlanks(content.substr(0, question));
    if (text_parsing::EqualsIgnoringCase(condition, "True")) {
        // In "True$?$yes$:$no" the separators are at 4 and 10, so this takes 3 characters from 7:
        // "yes". Unlike the condition, the branches keep their blanks.
        return std::string(content.substr(question + 3, colon - question - 3));
    }
    if (text_parsing::EqualsIgnoringCase(condition, "False")) return std::string(content.substr(colon + 3));
    throw ModelError("A condition must be True or False: " + std::string(condition));
}

std::string Expressions::VariableHandler::Evaluate(std::string_view content,
                                                   IGlobalStringDataProvider* provider) {
    // The key is recorded as written, before any provider resolves it, and repeated keys stay in
    // the list.
    keys_.emplace_back(content);
    if (provider) return provider->Get<std::string>(content);
    return Globals::Instance().Get<std::string>(content);
}

} // namespace MERAK::Common::Model
