/*
 * Callers append whole lines to a shared buffer under the mutex, and the background thread swaps
 * that buffer out and writes it to the descriptor outside the lock, so Write never waits on the
 * descriptor. Lines that would overflow the buffer are only counted, and a notice with the count
 * is added to a later batch. The destructor sets the stop flag and joins the thread, which returns
 * once nothing is pending and no drop count is left.
 */
#include "server/http/logwriter.h"

#include <cerrno>

#include <unistd.h>

// The thread starts in the initializer list; thread_ is the last member, so the mutex, buffer and
// flags it reads are already constructed.
LogWriter::LogWriter(int fd, std::size_t limit) : fd_(fd), limit_(limit), thread_([this] { Run(); }) {}

LogWriter::~LogWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LogWriter::Write(std::string_view line) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(mutex_);
        // The +1 counts the added line break. With limit 100 and 95 bytes pending, a 5-byte line
        // needs 6 bytes and is dropped whole, not cut short.
        if (pending_.size() + line.size() + 1 > limit_) {
            ++dropped_;
            return;
        }
        wasEmpty = pending_.empty();
        pending_.append(line);
        pending_ += '\n';
    }
    // Only the first line into an empty buffer needs a wake-up. Later lines are taken in the same
    // swap, because the wait predicate sees a non-empty buffer.
    if (wasEmpty) {
        wake_.notify_one();
    }
}

void LogWriter::Run() {
    std::string batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty() || dropped_ > 0; });
            if (pending_.empty() && dropped_ == 0 && stopping_) {
                return;
            }
            batch.swap(pending_);
            pending_.clear();
            // The notice is added only while the batch is under the limit; otherwise dropped_
            // keeps its count for a later batch.
            if (dropped_ > 0 && batch.size() < limit_) {
                batch += "(" + std::to_string(dropped_) + " log lines dropped: the log could not keep up)\n";
                dropped_ = 0;
            }
        }
        std::size_t done = 0;
        while (done < batch.size()) {
            ssize_t n = ::write(fd_, batch.data() + done, batch.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break; // the descriptor is gone: nothing more to do for these lines
            }
            done += static_cast<std::size_t>(n);
        }
        batch.clear();
    }
}
