#pragma once
// How the file writers and readers of this folder hand a user-visible problem to their caller,
// which sends it on as its own Message signal: the text and whether it is fatal.
#include <functional>
#include <string>

using MessageFn = std::function<void(const std::string& text, bool is_fatal_error)>;
// How they hand on a notice: what was done instead of what was asked, with the file written.
// The caller sends it on as its own Notice signal, which a headless run prints without failing.
using NoticeFn = std::function<void(const std::string& text)>;
