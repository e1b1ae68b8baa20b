/*
 * Runs queued jobs on a fixed set of threads that share one deque, one mutex and one condition
 * variable. Post appends a job and wakes one thread, Run takes from the front, and the destructor
 * ends the loops.
 */
#include "server/work_queue.h"

namespace tavimo::server {

WorkQueue::WorkQueue(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Run(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void WorkQueue::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::size_t WorkQueue::Waiting() {
    std::lock_guard<std::mutex> hold(lock_);
    return jobs_.size();
}

void WorkQueue::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Called with the lock released, so a long job holds up neither Post nor the other
        // threads.
        job();
    }
}

} // namespace tavimo::server
