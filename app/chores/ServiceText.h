#pragma once
// The service's own words as the program shows them: at most 2000 characters, the rest
// replaced by cut_note on a line of its own. More than that is unreadable in a box and takes
// the window seconds to lay out; a reply of megabytes is never decoded whole.
#include <string>

// Whole characters only: a cut never splits a surrogate pair. A text within the bound is
// returned as it is.
std::string BoundedServiceText(const std::string& text, const std::string& cut_note);
