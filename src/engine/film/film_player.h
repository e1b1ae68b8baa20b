#pragma once

#include <functional>
#include <memory>

#include "engine/film/film.h"

namespace tavimo::engine::film {

// Plays one film at a time in step with a clock: the frame on show follows the time since Play, so
// the window and a headless run (whose frame loop advances the same engine time) show the same frame
// at the same moment. A film has pictures only. Main thread only.
class FilmPlayer {
public:
    // Follows the engine time of the active frame loop (0 while none runs).
    FilmPlayer();
    // `now` gives the time in seconds.
    explicit FilmPlayer(std::function<double()> now) : now_(std::move(now)) {}

    // Puts `film` in the player, paused on its first frame; none empties the player.
    void Open(std::shared_ptr<const Film> film);
    const std::shared_ptr<const Film>& Current() const { return film_; }

    // Plays on from the position; a film at its end starts again from its first frame.
    void Play();
    // Holds the frame on show.
    void Pause();
    // Back to the first frame, playing or not.
    void Rewind();
    // A looping film starts again at its end instead of stopping there.
    void SetLooping(bool looping);
    bool Looping() const { return looping_; }

    // True from Play until Pause, or until a film that does not loop reaches its end.
    bool IsPlaying() const;
    // True once a film that does not loop has played to its end (until Play or Rewind).
    bool Ended() const;
    // Seconds into the film, from 0 to Length.
    double Position() const;
    // The film's length in seconds; 0 without a film.
    double Length() const;
    // The frame on show; 0 without a film.
    std::size_t FrameIndex() const;

private:
    double Elapsed() const;

    std::function<double()> now_;
    std::shared_ptr<const Film> film_;
    bool playing_ = false;
    bool looping_ = false;
    double startedAt_ = 0; // the clock's time at which the film's start would have been, while playing
    double heldAt_ = 0;    // the position, while paused
};

} // namespace tavimo::engine::film
