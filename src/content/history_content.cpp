/*
 * Turns the lessons, tags, accents and key replacements of the variable store into one plain
 * object for the phrase history. FromSheets reads the rows, digests the accent words into the
 * version and builds the position tables with Index; Keys then normalises a text with the
 * replacements applied. HistoryData compares the version with the one in its file, so a change in
 * the digest makes it build a new file.
 */
#include "content/history_content.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "model/globals.h"
#include "model/value.h"
#include "voice/corvane.h"

namespace MERAK::LQ::Content {
namespace {

using Common::Model::Globals;
using Common::Model::TextList;
using Common::Model::TextTable;

// Every character outside ASCII becomes one "?", as an ASCII encoder writes it.
std::string AsAscii(std::string_view utf8) {
    std::string ascii;
    ascii.reserve(utf8.size());
    // UTF-8 continuation bytes have the form 10xxxxxx and are dropped: "a" followed by the bytes
    // C3 A9 gives "a?".
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            ascii.push_back(static_cast<char>(c));
        } else if ((c & 0xC0) != 0x80) {
            ascii.push_back('?'); // the first byte of a character; continuation bytes add nothing
        }
    }
    return ascii;
}

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
    static const char* const kHex = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3F is written as "3F".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

} // namespace

HistoryContent HistoryContent::FromSheets() {
    Globals& globals = Globals::Instance();
    HistoryContent content;
    content.lessonList = globals.Get<TextList>("sheet.lessons");
    for (const std::string& id : content.lessonList) {
        const std::string row = "sheet.lessons." + id;
        // The last field, tagIndex, stays empty until Index runs, since the tags are read further
        // down.
        content.lessons.push_back({id,
                                   globals.Get<std::string>(row + ".text"),
                                   globals.Get<TextList>(row + ".tags"),
                                   globals.Get<std::int32_t>(row + ".level"),
                                   globals.Get<bool>(row + ".locked"),
                                   {}});
    }
    content.tags = globals.Get<TextList>("sheet.tags");
    content.accents = globals.Get<TextList>("sheet.accents");
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> accentWords;
    for (const std::string& id : content.accents)
        accentWords.emplace_back(id, globals.Get<TextTable>("sheet.accents." + id + ".words"));
    content.version = Digest(accentWords);
    for (const std::string& key : globals.Get<TextList>("sheet.replacements"))
        content.replacements.emplace(key, globals.Get<std::string>("sheet.replacements." + key));
    content.Index();
    return content;
}

void HistoryContent::Index() {
    // Starts from cleared tables, so it can run again, as it does when MainThreadInit gets content
    // that FromSheets already indexed. For a repeated accent id, emplace keeps the first position.
    accentIndex_.clear();
    for (size_t i = 0; i < accents.size(); ++i)
        accentIndex_.emplace(accents[i], static_cast<int>(i));
    for (HistoryLesson& lesson : lessons) {
        lesson.tagIndex.clear();
        for (const std::string& tag : lesson.tags) {
            auto found = std::find(tags.begin(), tags.end(), tag);
            if (found != tags.end()) lesson.tagIndex.push_back(static_cast<int>(found - tags.begin()));
        }
    }
}

// Lesson texts and the text given to History::LessonOfText both pass through here, so they are
// compared after the same replacements.
std::vector<std::string> HistoryContent::Keys(std::string_view text) const {
    return SRQ::VoiceRecognition::Corvane::GetKey(
        text, true, [this](const std::string& key) -> std::optional<std::string> {
            auto found = replacements.find(key);
            if (found == replacements.end()) return std::nullopt;
            return found->second;
        });
}

std::string HistoryContent::Digest(
    const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>& accentWords) {
    std::string text;
    for (const auto& [id, groups] : accentWords) {
        // An accent "x" with the groups {"ab"} and {"c"} adds "xabc", so the order of accents,
        // groups and words matters.
        text += id;
        for (const auto& group : groups) {
            for (const std::string& word : group)
                text += word;
        }
    }
    return Md5Hex(AsAscii(text));
}

} // namespace MERAK::LQ::Content
