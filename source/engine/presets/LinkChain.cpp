/*
 * Follows links with lstat and readlink one hop at a time, so every hop is returned, not only the
 * end.
 */
#include "LinkChain.h"

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

std::vector<std::string> LinkChain::targetsFrom(const std::string& path)
{
    std::vector<std::string> targets;
    auto current = path;
    for (int i = 0; i < c_maximumLinks; ++i)
    {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;

        std::string target(static_cast<size_t>(PATH_MAX), '\0');
        const auto length = ::readlink(current.c_str(), target.data(), target.size());
        // readlink adds no terminating zero, so the buffer is cut to the length it reports.
        if (length <= 0)
            break;
        target.resize(static_cast<size_t>(length));
        // For the link "/a/b/link" leading to "x", the target becomes "/a/b/x".
        if (target.front() != '/')
            target = current.substr(0, current.rfind('/') + 1) + target;
        current = target;
        targets.push_back(current);
    }
    return targets;
}
