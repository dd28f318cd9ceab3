#pragma once
// The status bar's word for a beat edit refused because a project file could not store the
// beats it would leave: what is wrong with them, as far as one word can say.
#include <string>
#include <vector>

#include "model/beats/Beat.h"
#include "model/language/Strings.h"

const std::string& BeatEditRefusal(const std::vector<Beat>& left,
                                   const partivox_strings::Strings& strings);
