#pragma once
// The English texts compiled into the program, under every language file: a text a file
// lacks, a broken file or no file at all still leaves every message readable in English.
#include "model/language/Strings.h"

// The text of the English language file the program was built with.
const char* EnglishLanguageJson();

// That file read into a table; made once, read-only afterwards, any thread.
const partivox_strings::Strings& EnglishFallbackTable();
