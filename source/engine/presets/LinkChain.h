#pragma once

#include <string>
#include <vector>

// Where a chain of symbolic links leads, read one link at a time, so that a
// caller can act on every place it passes through (watch each folder) or only
// on where it ends (write through it).
class LinkChain
{
public:
    // The path each link in the chain starting at `path` leads to, in order;
    // empty when `path` is no link. A relative target is taken from the
    // link's own folder. Stops at a link that cannot be read, or after as many
    // links as the system follows (a loop).
    static std::vector<std::string> targetsFrom(const std::string& path);

    // Links are followed at most this many times, as the system does.
    static constexpr int c_maximumLinks = 40;
};
