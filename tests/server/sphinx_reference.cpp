/*
 * Runs PocketSphinx as a phone recogniser and returns what it heard in the same form as the
 * server's own listener. The constructor prepares the dictionary, the decoder and the free-loop
 * grammar once, and each call to Listen then decodes one utterance. The path comes back through
 * the library's segment iterator, but the scores travel through a log file in the temporary
 * folder, which is read and then deleted.
 */
#include "sphinx_reference.h"

#include <stdexcept>
#include <string>

#include <sphinxbase/fsg_model.h>

namespace tavimo::server::test {

PocketSphinxListener::PocketSphinxListener(const std::filesystem::path& model_folder) {
    std::string dictionary;
    // Each phone is entered as a word pronounced as itself, so the words on the decoded path are
    // phone names.
    for (const std::string& phone : ModelPhones())
        dictionary += phone + " " + phone + "\n";
    tavimo::test::WriteFile(folder_ / "phones.dict", dictionary);
    std::filesystem::create_directory(folder_ / "scores");
    const std::filesystem::path hmm = model_folder / "en-us";
    senones_ = AcousticModel::Load(hmm / "mdef").SenoneCount();
    // Silence removal is off so that frame numbers keep counting from the start of the audio.
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", (folder_ / "phones.dict").c_str(),
                    "-beam", "1e-20", "-wbeam", "1e-10", "-pbeam", "1e-20", "-lw", "1.0", "-fsgusefiller",
                    "no", "-bestpath", "no", "-topn", "4", "-remove_silence", "no", "-compallsen", "yes",
                    "-senlogdir", (folder_ / "scores").c_str(), nullptr);
    if (config == nullptr) throw std::runtime_error("no reference configuration");
    decoder_ = ps_init(config);
    // The decoder holds its own reference to the configuration, so this one is released whether or
    // not ps_init succeeded.
    cmd_ln_free_r(config);
    if (decoder_ == nullptr) throw std::runtime_error("no reference decoder");

    // Arc probabilities must be converted with the decoder's own log base, or they would not be on
    // the scale of its other scores.
    logmath_t* math = ps_get_logmath(decoder_);
    const PhoneGrammar loop = FreeLoop();
    fsg_model_t* fsg = fsg_model_init("free", math, 1.0, loop.states);
    fsg->start_state = loop.start;
    fsg->final_state = loop.final;
    for (const PhoneGrammar::Arc& arc : loop.arcs)
        fsg_model_trans_add(fsg, arc.from, arc.to, logmath_log(math, arc.probability),
                            fsg_model_word_add(fsg, arc.word.c_str()));
    const bool set = ps_set_fsg(decoder_, "free", fsg) >= 0 && ps_set_search(decoder_, "free") >= 0;
    // An accepted grammar is retained by the decoder, so only our reference goes here.
    fsg_model_free(fsg);
    if (!set) {
        // A constructor that throws never reaches the destructor, so the decoder is freed by hand.
        ps_free(decoder_);
        throw std::runtime_error("the reference decoder refused the free loop");
    }
}

PocketSphinxListener::~PocketSphinxListener() {
    ps_free(decoder_);
}

Hearing PocketSphinxListener::Listen(std::span<const std::int16_t> audio) {
    const std::vector<std::int16_t> heard = AsHeard(audio);
    ps_start_stream(decoder_);
    ps_start_utt(decoder_);
    // The final TRUE says this one block is the whole utterance, which lets features be normalised
    // over all of it.
    ps_process_raw(decoder_, heard.data(), heard.size(), FALSE, TRUE);
    ps_end_utt(decoder_);
    Hearing hearing;
    int32 best = 0;
    if (ps_get_hyp(decoder_, &best) != nullptr) {
        for (ps_seg_t* seg = ps_seg_iter(decoder_); seg != nullptr; seg = ps_seg_next(seg)) {
            DecodedSegment segment;
            segment.word = ps_seg_word(seg);
            // Null transitions of the grammar appear as segments but consume no audio.
            if (segment.word == "(NULL)") continue;
            ps_seg_frames(seg, &segment.first_frame, &segment.last_frame);
            int32 language = 0, backoff = 0;
            ps_seg_prob(seg, &segment.acoustic_score, &language, &backoff);
            hearing.free.push_back(segment);
        }
    }
    // The decoder names each log after its utterance; the folder holds only this one.
    for (const auto& log : std::filesystem::directory_iterator(folder_ / "scores")) {
        hearing.scores = SenoneScores::Parse(tavimo::test::ReadFile(log.path()), senones_);
        // Removed so the next call finds only its own log.
        std::filesystem::remove(log.path());
    }
    return hearing;
}

} // namespace tavimo::server::test
