#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// Log lines written to a descriptor (standard error) by a thread of their own, so that a call
// never waits for the terminal, pipe or file behind it: Write only appends to a buffer. When the
// descriptor falls behind by more than `limit` bytes, further lines are dropped and counted, and
// a line with the count follows once it has caught up. Each line is written whole, so lines of
// several threads never mix.
class LogWriter {
public:
    explicit LogWriter(int fd, std::size_t limit = 4 * 1024 * 1024);
    // Writes what is still buffered, then ends the thread.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // One line; the line break is added.
    void Write(std::string_view line);

private:
    void Run();

    int fd_;
    std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string pending_;
    std::size_t dropped_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
