/*
 * Derives the position in a film from a clock instead of counting frames, so nothing has to be
 * called on each tick. While playing, the position is the time since startedAt_, wrapped or capped
 * at the film's length; while paused it is heldAt_. Play, Pause and SetLooping convert between the
 * two.
 */
#include "engine/film/film_player.h"

#include <algorithm>
#include <cmath>

#include "engine/frame_loop.h"

namespace tavimo::engine::film {

FilmPlayer::FilmPlayer()
    : now_([] {
          FrameLoop* loop = FrameLoop::Active();
          return loop == nullptr ? 0.0 : loop->Time();
      }) {}

void FilmPlayer::Open(std::shared_ptr<const Film> film) {
    film_ = std::move(film);
    playing_ = false;
    heldAt_ = 0;
}

double FilmPlayer::Elapsed() const {
    return std::max(0.0, now_() - startedAt_);
}

void FilmPlayer::Play() {
    if (!film_ || IsPlaying()) return;
    double from = Ended() ? 0.0 : Position();
    // Back-dates the start: resuming at 2 s when the clock reads 10 stores 8, so Elapsed gives 2
    // at once.
    startedAt_ = now_() - from;
    playing_ = true;
}

void FilmPlayer::Pause() {
    // Must come before playing_ is cleared, because Position would then return the old heldAt_.
    heldAt_ = Position();
    playing_ = false;
}

void FilmPlayer::Rewind() {
    heldAt_ = 0;
    startedAt_ = now_();
}

void FilmPlayer::SetLooping(bool looping) {
    if (looping == looping_) return;
    // The position stays where it is: a film past its end starts again, a looping one stops where it is.
    double position = Position();
    looping_ = looping;
    // Both forms are stored, so the position holds whether the player is paused or running. A 3 s
    // looping film at 7 s elapsed is at 1 s and goes on from there.
    heldAt_ = position;
    startedAt_ = now_() - position;
}

bool FilmPlayer::IsPlaying() const {
    return playing_ && film_ && (looping_ || Elapsed() < film_->Length());
}

bool FilmPlayer::Ended() const {
    // A stopped film keeps playing_ set after its end, so the end is judged by the clock and not
    // by that flag.
    if (!film_ || looping_) return false;
    return playing_ ? Elapsed() >= film_->Length() : heldAt_ >= film_->Length();
}

double FilmPlayer::Position() const {
    if (!film_) return 0;
    if (!playing_) return heldAt_;
    double elapsed = Elapsed();
    return looping_ ? std::fmod(elapsed, film_->Length()) : std::min(elapsed, film_->Length());
}

double FilmPlayer::Length() const {
    return film_ ? film_->Length() : 0;
}

std::size_t FilmPlayer::FrameIndex() const {
    return film_ ? film_->FrameAt(Position()) : 0;
}

} // namespace tavimo::engine::film
