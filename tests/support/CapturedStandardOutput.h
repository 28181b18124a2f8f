#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace captured_output
{
// Collects what anything in the process, the loaded bundle included, writes to
// the standard output's file descriptor.
class CapturedStandardOutput
{
public:
    CapturedStandardOutput() : file(std::tmpfile())
    {
        flushAll();
        saved = dup(STDOUT_FILENO);
        dup2(fileno(file), STDOUT_FILENO);
    }

    ~CapturedStandardOutput()
    {
        if (saved >= 0)
            restore();
        std::fclose(file);
    }

    // What was written so far, without ending the capture.
    std::string text()
    {
        flushAll();
        return written();
    }

    std::string finish()
    {
        restore();
        return written();
    }

private:
    // Everything the capture file holds, read from its start.
    std::string written()
    {
        std::string all;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;)
            all += static_cast<char>(c);
        return all;
    }

    static void flushAll()
    {
        std::cout.flush();
        std::fflush(stdout);
    }

    void restore()
    {
        flushAll();
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }

    std::FILE* file;
    int saved = -1;
};

inline int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The bundle logs on its own message thread, some time after the change:
// waits until the expected lines have come (with a deadline only a hang
// reaches), then a little longer for any that should not come.
inline int linesAfterTheBundleLogged(CapturedStandardOutput& output, const std::string& line, int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (occurrences(output.text(), line) < expected && std::chrono::steady_clock::now() < deadline)
        juce::Thread::sleep(10);
    juce::Thread::sleep(100);
    return occurrences(output.text(), line);
}
} // namespace captured_output
