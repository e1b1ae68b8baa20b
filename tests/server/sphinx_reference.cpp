#include "sphinx_reference.h"

#include <stdexcept>
#include <string>

#include <pocketsphinx.h>
#include <sphinxbase/fsg_model.h>

#include "support/test_folders.h"

namespace tavimo::server::test {

Hearing HearWithPocketSphinx(const std::filesystem::path& model_folder, std::span<const std::int16_t> audio) {
    const tavimo::test::TempFolder folder;
    std::string dictionary;
    for (const std::string& phone : ModelPhones())
        dictionary += phone + " " + phone + "\n";
    tavimo::test::WriteFile(folder / "phones.dict", dictionary);
    std::filesystem::create_directory(folder / "scores");
    const std::filesystem::path hmm = model_folder / "en-us";
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", (folder / "phones.dict").c_str(),
                    "-beam", "1e-20", "-wbeam", "1e-10", "-pbeam", "1e-20", "-lw", "1.0", "-fsgusefiller",
                    "no", "-bestpath", "no", "-topn", "4", "-remove_silence", "no", "-compallsen", "yes",
                    "-senlogdir", (folder / "scores").c_str(), nullptr);
    if (config == nullptr) throw std::runtime_error("no reference configuration");
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (decoder == nullptr) throw std::runtime_error("no reference decoder");

    logmath_t* math = ps_get_logmath(decoder);
    const PhoneGrammar loop = FreeLoop();
    fsg_model_t* fsg = fsg_model_init("free", math, 1.0, loop.states);
    fsg->start_state = loop.start;
    fsg->final_state = loop.final;
    for (const PhoneGrammar::Arc& arc : loop.arcs)
        fsg_model_trans_add(fsg, arc.from, arc.to, logmath_log(math, arc.probability),
                            fsg_model_word_add(fsg, arc.word.c_str()));
    ps_set_fsg(decoder, "free", fsg);
    fsg_model_free(fsg);
    ps_set_search(decoder, "free");

    const std::vector<std::int16_t> heard = AsHeard(audio);
    ps_start_stream(decoder);
    ps_start_utt(decoder);
    ps_process_raw(decoder, heard.data(), heard.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    Hearing hearing;
    int32 best = 0;
    if (ps_get_hyp(decoder, &best) != nullptr) {
        for (ps_seg_t* seg = ps_seg_iter(decoder); seg != nullptr; seg = ps_seg_next(seg)) {
            DecodedSegment segment;
            segment.word = ps_seg_word(seg);
            if (segment.word == "(NULL)") continue;
            ps_seg_frames(seg, &segment.first_frame, &segment.last_frame);
            int32 language = 0, backoff = 0;
            ps_seg_prob(seg, &segment.acoustic_score, &language, &backoff);
            hearing.free.push_back(segment);
        }
    }
    ps_free(decoder);
    const int senones = AcousticModel::Load(hmm / "mdef").SenoneCount();
    for (const auto& log : std::filesystem::directory_iterator(folder / "scores"))
        hearing.scores = SenoneScores::Parse(tavimo::test::ReadFile(log.path()), senones);
    return hearing;
}

} // namespace tavimo::server::test
