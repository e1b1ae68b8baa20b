#include "engine/collation.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

namespace tavimo::engine {
namespace {

const icu::Collator& MasterCollator() {
    static std::unique_ptr<icu::Collator> master = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale("en", "US"), status));
        if (U_FAILURE(status) || !collator) throw std::runtime_error("cannot create the ICU collator");
        collator->setStrength(icu::Collator::TERTIARY);
        return collator;
    }();
    return *master;
}

// ICU collators are cheap to clone and a clone per thread keeps comparisons lock-free.
icu::Collator& ThreadCollator() {
    thread_local std::unique_ptr<icu::Collator> clone(MasterCollator().clone());
    // The analyser of clang 14 runs a thread_local's destructor at the end of the first call.
    return *clone;  // NOLINT(clang-analyzer-cplusplus.NewDelete)
}

}  // namespace

int CultureCompare(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = ThreadCollator().compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    int bytewise = a.compare(b);
    return bytewise < 0 ? -1 : (bytewise > 0 ? 1 : 0);
}

}  // namespace tavimo::engine
