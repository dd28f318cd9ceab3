#pragma once
// How the file writers and readers of this folder hand a user-visible problem to their caller,
// which sends it on as its own Message signal: the text and whether it is fatal.
#include <functional>
#include <string>

using MessageFn = std::function<void(const std::string& text, bool is_fatal_error)>;
