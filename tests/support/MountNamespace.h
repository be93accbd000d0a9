// A mount namespace of a process's own, for tests that mount file systems without touching the
// machine's mounts.
#pragma once

#include <functional>
#include <optional>
#include <string>

// "WHAT: " and the message of the current errno: why something cannot be set up here.
std::string SystemError(const std::string& what);

// Gives the calling process (a child of the test, since it cannot be undone) a mount namespace
// of its own in which it may mount: directly as root with the right to, else inside a user
// namespace that maps the caller to root. Returns why neither is possible, as in a container
// that allows no namespaces.
std::optional<std::string> EnterOwnMountNamespace();

// What a child process handed back: its text, or why there is none.
struct TChildText {
    std::optional<std::string> Text;
    std::optional<std::string> Unavailable;  // no child could be started here
    std::string Failure;                     // else, without a text: how the child ended
};

// Runs `body` in a child process, which may change its mount namespace or its limits without
// touching the caller's, and returns the text `body` returned there.
TChildText TextOfChild(const std::function<std::string()>& body);
